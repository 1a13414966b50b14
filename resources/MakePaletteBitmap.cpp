// Writes the palette image of TXKTLang, XKTLang.bmp: a globe with its grid
// of meridians and parallels, 24 x 24 pixels in the 16 standard colours, as
// an uncompressed 4-bit Windows bitmap. The committed bitmap is this
// program's output; a test compares the two.
//
// Usage: MakePaletteBitmap OUTPUT.bmp
//        MakePaletteBitmap --check EXPECTED.bmp   (exit status 1 if it differs)
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int ImageSize = 24;
constexpr int BitsPerPixel = 4;
constexpr int PaletteSize = 16;
constexpr int FileHeaderSize = 14;
constexpr int InfoHeaderSize = 40;
// Two pixels per byte, rows padded to four bytes.
constexpr int RowBytes = (ImageSize * BitsPerPixel / 8 + 3) / 4 * 4;

// The 16 colours of the Windows standard palette, as red, green, blue.
constexpr std::array<std::array<std::uint8_t, 3>, PaletteSize> Palette { {
    { 0x00, 0x00, 0x00 }, // 0 black
    { 0x80, 0x00, 0x00 }, // 1 maroon
    { 0x00, 0x80, 0x00 }, // 2 green
    { 0x80, 0x80, 0x00 }, // 3 olive
    { 0x00, 0x00, 0x80 }, // 4 navy
    { 0x80, 0x00, 0x80 }, // 5 purple
    { 0x00, 0x80, 0x80 }, // 6 teal
    { 0xC0, 0xC0, 0xC0 }, // 7 silver
    { 0x80, 0x80, 0x80 }, // 8 gray
    { 0xFF, 0x00, 0x00 }, // 9 red
    { 0x00, 0xFF, 0x00 }, // 10 lime
    { 0xFF, 0xFF, 0x00 }, // 11 yellow
    { 0x00, 0x00, 0xFF }, // 12 blue
    { 0xFF, 0x00, 0xFF }, // 13 fuchsia
    { 0x00, 0xFF, 0xFF }, // 14 aqua
    { 0xFF, 0xFF, 0xFF }, // 15 white
} };

// The palette shows the lower-left pixel's colour as transparent, so the
// background is a colour the globe does not use.
constexpr std::uint8_t Background = 3;
constexpr std::uint8_t Rim = 4;
constexpr std::uint8_t Ocean = 12;
constexpr std::uint8_t Grid = 14;
constexpr std::uint8_t Highlight = 15;

// An odd-sized disc in the upper left 23 x 23 pixels, so that the equator
// and the central meridian are single-pixel lines through its middle.
constexpr int Centre = 11;
constexpr int RadiusSquared = 112; // radius about 10.6
constexpr int RimSquared = 88; // the outermost ring, about one pixel wide

using TImage = std::array<std::array<std::uint8_t, ImageSize>, ImageSize>; // [row from top][column]

// The column offset of the side meridians on row offset `dy`: three fifths
// of the disc's half-width sqrt(RadiusSquared - dy * dy), rounded. Worked in
// integers so that every compiler draws the same pixels.
int MeridianOffset(int dy)
{
    const int q = RadiusSquared - dy * dy;
    int m = 0;
    // m rounds 0.6 * sqrt(q) once (10 * m + 5)^2 > 36 * q.
    while ((10 * m + 5) * (10 * m + 5) <= 36 * q)
        ++m;
    return m;
}

TImage DrawGlobe()
{
    TImage image;
    for (auto& row : image)
        row.fill(Background);
    for (int y = 0; y < ImageSize; ++y) {
        for (int x = 0; x < ImageSize; ++x) {
            const int dx = x - Centre;
            const int dy = y - Centre;
            const int distanceSquared = dx * dx + dy * dy;
            if (distanceSquared > RadiusSquared)
                continue;
            // Parallels stay straight in this view; the meridians are the
            // central line and the half ellipses at half the radius.
            const bool parallel = dy == 0 || dy == -5 || dy == 5;
            const bool meridian = dx == 0 || dx == MeridianOffset(dy) || dx == -MeridianOffset(dy);
            std::uint8_t colour = parallel || meridian ? Grid : Ocean;
            if (distanceSquared > RimSquared)
                colour = Rim;
            image[y][x] = colour;
        }
    }
    image[4][6] = Highlight;
    image[4][7] = Highlight;
    image[5][5] = Highlight;
    return image;
}

void PutLE(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::vector<std::uint8_t> EncodeBitmap(const TImage& image)
{
    constexpr std::uint32_t pixelOffset = FileHeaderSize + InfoHeaderSize + PaletteSize * 4;
    constexpr std::uint32_t pixelBytes = RowBytes * ImageSize;
    std::vector<std::uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    PutLE(out, pixelOffset + pixelBytes, 4);
    PutLE(out, 0, 4); // reserved
    PutLE(out, pixelOffset, 4);

    PutLE(out, InfoHeaderSize, 4);
    PutLE(out, ImageSize, 4); // width
    PutLE(out, ImageSize, 4); // height; positive: rows stored bottom-up
    PutLE(out, 1, 2); // planes
    PutLE(out, BitsPerPixel, 2);
    PutLE(out, 0, 4); // BI_RGB, uncompressed
    PutLE(out, pixelBytes, 4);
    PutLE(out, 0, 4); // horizontal resolution: unspecified
    PutLE(out, 0, 4); // vertical resolution
    PutLE(out, PaletteSize, 4); // colours used
    PutLE(out, 0, 4); // colours important: all

    for (const auto& rgb : Palette) {
        out.push_back(rgb[2]);
        out.push_back(rgb[1]);
        out.push_back(rgb[0]);
        out.push_back(0);
    }
    for (int y = ImageSize - 1; y >= 0; --y) {
        std::array<std::uint8_t, RowBytes> row {};
        for (int x = 0; x < ImageSize; ++x)
            row[x / 2] |= static_cast<std::uint8_t>(x % 2 == 0 ? image[y][x] << 4 : image[y][x]);
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    const bool check = argc == 3 && std::string(argv[1]) == "--check";
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: %s OUTPUT.bmp\n       %s --check EXPECTED.bmp\n", argv[0], argv[0]);
        return 2;
    }
    const std::vector<std::uint8_t> bytes = EncodeBitmap(DrawGlobe());
    const char* path = argv[argc - 1];
    if (check) {
        std::ifstream file(path, std::ios::binary);
        const std::vector<std::uint8_t> existing { std::istreambuf_iterator<char>(file),
            std::istreambuf_iterator<char>() };
        if (existing != bytes) {
            std::fprintf(stderr, "%s is not what this program makes; regenerate it with: %s %s\n", path,
                argv[0], path);
            return 1;
        }
        return 0;
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path);
        return 1;
    }
    return 0;
}
