// The package's resources: the palette bitmap as committed, and what the
// resource compiler makes of the resource script.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestSupport.h"

using xkttest::ReadFile;

namespace {

const std::string BitmapPath = std::string(XKT_RESOURCE_DIR) + "/XKTLang.bmp";
const std::string CompiledResources = XKT_COMPILED_RESOURCES;

// Reads size bytes, lowest first, and throws instead of reading past the end, so a truncated file
// fails its test with the offset in the message.
std::uint32_t ReadLE(const std::string& bytes, std::size_t offset, int size)
{
    if (offset + size > bytes.size())
        throw std::out_of_range("read past the end at " + std::to_string(offset));
    std::uint32_t value = 0;
    // Goes from the highest byte down, shifting as it goes: 28 00 00 00 gives 0x28, which is 40.
    // The cast keeps bytes from 0x80 up from being sign-extended into the higher bits.
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

std::uint32_t U32(const std::string& bytes, std::size_t offset)
{
    return ReadLE(bytes, offset, 4);
}
std::uint16_t U16(const std::string& bytes, std::size_t offset)
{
    return static_cast<std::uint16_t>(ReadLE(bytes, offset, 2));
}

std::size_t AlignTo4(std::size_t offset)
{
    // Rounds up to the next multiple of 4 and leaves multiples alone: 5 gives 8, and 8 stays 8.
    return (offset + 3) & ~std::size_t(3);
}

// A NUL-terminated UTF-16LE string of ASCII characters at `offset`; moves
// `offset` past the terminator.
std::string ReadWideString(const std::string& bytes, std::size_t& offset)
{
    // Other characters become "?", so they make a comparison fail instead of being cut to a wrong
    // letter. A missing terminator ends in the exception of ReadLE.
    std::string text;
    for (std::uint16_t c; (c = U16(bytes, offset)) != 0; offset += 2)
        text += c < 0x80 ? static_cast<char>(c) : '?';
    offset += 2;
    return text;
}

// The bytes of the text as UTF-16LE, without a terminator; this holds for ASCII only, where the
// high byte is zero.
std::string Wide(const std::string& ascii)
{
    std::string bytes;
    for (char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

TEST(ResourceTest, PaletteBitmapIsA24By24SixteenColourBitmap)
{
    const std::string bmp = ReadFile(BitmapPath);
    // 14 bytes of file header and 40 of information header; the fields read below all lie within
    // these 54.
    ASSERT_GE(bmp.size(), 54u) << BitmapPath;
    constexpr std::uint32_t infoHeaderSize = 40;
    constexpr std::uint32_t paletteEntries = 16;
    // 14 + 40 + 16 * 4 = 118, so the whole file has to be 118 + 12 * 24 = 406 bytes long.
    constexpr std::uint32_t pixelOffset = 14 + infoHeaderSize + paletteEntries * 4;
    constexpr std::uint32_t rowBytes = 12; // 24 pixels of 4 bits, already a multiple of 4

    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(U32(bmp, 2), bmp.size()) << "file size field";
    EXPECT_EQ(U32(bmp, 10), pixelOffset) << "pixels follow a palette of exactly 16 entries";
    EXPECT_EQ(U32(bmp, 14), infoHeaderSize);
    EXPECT_EQ(static_cast<std::int32_t>(U32(bmp, 18)), 24) << "width";
    // A positive height means the rows are stored from the bottom up; a top-down bitmap would have
    // -24 here, hence the signed cast.
    EXPECT_EQ(static_cast<std::int32_t>(U32(bmp, 22)), 24) << "height, bottom-up";
    EXPECT_EQ(U16(bmp, 26), 1) << "planes";
    EXPECT_EQ(U16(bmp, 28), 4) << "bits per pixel";
    EXPECT_EQ(U32(bmp, 30), 0u) << "uncompressed";
    const std::uint32_t coloursUsed = U32(bmp, 46);
    // In this header, zero stands for the full palette of the bit depth, 16 entries at 4 bits.
    EXPECT_TRUE(coloursUsed == paletteEntries || coloursUsed == 0) << coloursUsed;
    EXPECT_EQ(bmp.size(), pixelOffset + rowBytes * 24);
}

// One entry of a compiled resource file (.res): type and name as "#id" or
// as text, and the data.
struct TResource {
    std::string Type;
    std::string Name;
    std::string Data;
};

std::string ReadNameOrId(const std::string& bytes, std::size_t& offset)
{
    // The value 0xFFFF announces a number in the next two bytes: FF FF 02 00 becomes "#2".
    // Anything else is the first character of a name. Either way offset ends up behind what was
    // read, ready for the next field.
    if (U16(bytes, offset) == 0xFFFF) {
        const std::string id = "#" + std::to_string(U16(bytes, offset + 2));
        offset += 4;
        return id;
    }
    return ReadWideString(bytes, offset);
}

std::vector<TResource> ReadResourceFile(const std::string& bytes)
{
    std::vector<TResource> resources;
    for (std::size_t offset = 0; offset < bytes.size();) {
        const std::uint32_t dataSize = U32(bytes, offset);
        const std::uint32_t headerSize = U32(bytes, offset + 4);
        std::size_t field = offset + 8;
        TResource r;
        r.Type = ReadNameOrId(bytes, field);
        r.Name = ReadNameOrId(bytes, field);
        // The stated header size, not the place where the names ended, tells where the data
        // starts, because more header fields follow the names.
        r.Data = bytes.substr(offset + headerSize, dataSize);
        // The file starts with an empty entry that only marks the format.
        if (dataSize != 0 || r.Type != "#0")
            resources.push_back(r);
        // The stated data size leaves out the padding, so the next entry has to be found by
        // rounding up.
        offset = AlignTo4(offset + headerSize + dataSize);
    }
    return resources;
}

// A node of a version resource: its key, its value (binary, or text without
// the terminator) and its children.
struct TVersionNode {
    std::string Key;
    std::string Value;
    std::vector<TVersionNode> Children;
};

TVersionNode ReadVersionNode(const std::string& bytes, std::size_t offset)
{
    // The node's length covers its key, value and children, so it also bounds the loop over the
    // children.
    const std::size_t end = offset + U16(bytes, offset);
    // Counted in 16-bit characters for a text value but in bytes for a binary one, which is why
    // the two branches below advance differently.
    const std::uint16_t valueLength = U16(bytes, offset + 2);
    const bool text = U16(bytes, offset + 4) == 1;
    std::size_t field = offset + 6;
    TVersionNode node;
    node.Key = ReadWideString(bytes, field);
    field = AlignTo4(field);
    if (text) {
        // A copy, so that reading the text does not move field; the step to the children uses the
        // stated length.
        std::size_t valueEnd = field;
        node.Value = ReadWideString(bytes, valueEnd);
        field += valueLength * 2;
    } else {
        node.Value = bytes.substr(field, valueLength);
        field += valueLength;
    }
    // Each child starts on a multiple of 4, but its own length leaves out the padding, so the
    // position is rounded up after every step. The rounding counts from the start of bytes, so the
    // resource has to begin at offset 0.
    for (field = AlignTo4(field); field < end; field = AlignTo4(field + U16(bytes, field)))
        node.Children.push_back(ReadVersionNode(bytes, field));
    return node;
}

class TCompiledResourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No compiler means the tests are skipped; a configured path with nothing in it fails
        // below. Either one in SetUp keeps the test body from running.
        if (CompiledResources.empty())
            GTEST_SKIP() << "x86_64-w64-mingw32-windres was not found when the build was configured";
        // Keys join type and name, as in "#2/TXKTLANG".
        for (TResource& r : ReadResourceFile(ReadFile(CompiledResources)))
            Resources[r.Type + "/" + r.Name] = r.Data;
        ASSERT_FALSE(Resources.empty())
            << CompiledResources << " is missing or empty; the CTest test ResourceScriptCompiles makes it";
    }

    std::map<std::string, std::string> Resources;
};

constexpr const char* BitmapKey = "#2/TXKTLANG"; // RT_BITMAP
constexpr const char* DescriptionKey = "#10/DESCRIPTION"; // RT_RCDATA
constexpr const char* VersionKey = "#16/#1"; // RT_VERSION

TEST_F(TCompiledResourceTest, HoldsTheBitmapTheDescriptionAndTheVersion)
{
    // The keys are collected before Resources is indexed below, because operator[] would add an
    // empty entry for a missing key and hide that it was missing.
    std::set<std::string> keys;
    for (const auto& [key, data] : Resources)
        keys.insert(key);
    EXPECT_EQ(keys, (std::set<std::string> { BitmapKey, DescriptionKey, VersionKey }));

    // A bitmap resource is the file without its 14-byte file header.
    EXPECT_EQ(Resources[BitmapKey], ReadFile(BitmapPath).substr(14));
    // The two zero bytes are the UTF-16 terminator, which is part of the stored data.
    EXPECT_EQ(Resources[DescriptionKey], Wide("XKTlang V1.31") + std::string(2, '\0'));
}

TEST_F(TCompiledResourceTest, VersionIsOneZeroZeroZeroWithNoOtherEntries)
{
    const std::string& data = Resources[VersionKey];
    // Indexing gives an empty string when the resource is missing; stop here before the reader
    // runs past its end.
    ASSERT_FALSE(data.empty());
    const TVersionNode root = ReadVersionNode(data, 0);
    EXPECT_EQ(root.Key, "VS_VERSION_INFO");
    ASSERT_EQ(root.Value.size(), 52u) << "fixed file information";
    EXPECT_EQ(U32(root.Value, 0), 0xFEEF04BDu) << "signature";
    // Each half holds two 16-bit numbers, the major one on top, so 1.0 is 1 << 16.
    constexpr std::uint32_t versionHigh = 1u << 16; // 1.0
    constexpr std::uint32_t versionLow = 0; // .0.0
    EXPECT_EQ(U32(root.Value, 8), versionHigh) << "file version";
    EXPECT_EQ(U32(root.Value, 12), versionLow);
    EXPECT_EQ(U32(root.Value, 16), versionHigh) << "product version";
    EXPECT_EQ(U32(root.Value, 20), versionLow);
    // The seven remaining fields, at 24 to 48, have to stay zero.
    for (std::size_t field = 24; field < 52; field += 4)
        EXPECT_EQ(U32(root.Value, field), 0u) << "fixed field at " << field << " is not filled";

    // Strings lie three levels down: block, language table, entry. The table's key is kept in the
    // name, so an entry under another language would show up as an extra one.
    std::map<std::string, std::string> strings;
    for (const TVersionNode& block : root.Children)
        if (block.Key == "StringFileInfo")
            for (const TVersionNode& table : block.Children)
                for (const TVersionNode& entry : table.Children)
                    strings[table.Key + "/" + entry.Key] = entry.Value;
    const std::map<std::string, std::string> expected {
        { "040904E4/FileVersion", "1.0.0.0" },
        { "040904E4/ProductVersion", "1.0.0.0" },
    };
    EXPECT_EQ(strings, expected);
}

} // namespace
