// Measures how the Windows private-profile API reads and writes INI files in
// encodings other than ANSI and UTF-16LE with a mark: UTF-16BE with a mark
// (FE FF) and UTF-16LE without one. Run under Windows or Wine; prints, for
// each input, what GetPrivateProfileString gives and the bytes
// WritePrivateProfileString leaves.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

struct TProbe {
    const char* Name;
    std::string Bytes;
};

// Puts the high byte of each code unit first, whatever the machine's own order: U+00E4 becomes 00
// E4.
std::string Be(const std::u16string& text, bool mark)
{
    std::string out = mark ? "\xFE\xFF" : "";
    for (char16_t c : text) {
        out += static_cast<char>(c >> 8);
        out += static_cast<char>(c & 0xFF);
    }
    return out;
}

// The same with the low byte first, so U+00E4 becomes E4 00.
std::string Le(const std::u16string& text, bool mark)
{
    std::string out = mark ? "\xFF\xFE" : "";
    for (char16_t c : text) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

// Taking each byte as unsigned keeps it to two digits; a negative char would be widened and print
// as FFFFFFE4.
void Dump(const char* what, const std::string& bytes)
{
    std::printf("%s:", what);
    for (unsigned char c : bytes)
        std::printf(" %02X", c);
    std::printf("\n");
}

// Gives an empty string when the file cannot be opened, so its dump then shows no bytes.
std::string ReadAll(const char* path)
{
    std::string bytes;
    if (FILE* f = std::fopen(path, "rb")) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
            bytes.append(buf, n);
        std::fclose(f);
    }
    return bytes;
}

void Probe(const TProbe& probe)
{
    char folder[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, folder);
    // The profile functions look for a bare file name in the Windows folder, so the path has to be
    // a full one.
    std::string path = std::string(folder) + "\\probe.ini";
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(probe.Bytes.data(), 1, probe.Bytes.size(), f);
    std::fclose(f);
    std::printf("== %s\n", probe.Name);
    Dump("file", probe.Bytes);
    // Both reads come before the write, which changes the file. Where the key is not found, the
    // output shows the characters of <default> instead of the value.
    wchar_t w[256];
    GetPrivateProfileStringW(
        L"s", L"k", L"<default>", w, 256, std::wstring(path.begin(), path.end()).c_str());
    std::printf("GetPrivateProfileStringW(s,k):");
    for (wchar_t* p = w; *p; ++p)
        std::printf(" U+%04X", static_cast<unsigned>(*p));
    std::printf("\n");
    char a[256];
    GetPrivateProfileStringA("s", "k", "<default>", a, 256, path.c_str());
    Dump("GetPrivateProfileStringA(s,k)", a);
    // Adds a second key with a character outside ASCII, so that the dump shows in which encoding
    // the new text joins the old.
    WritePrivateProfileStringW(L"s", L"n", L"\u00FC", std::wstring(path.begin(), path.end()).c_str());
    Dump("after WritePrivateProfileStringW(s,n,U+00FC)", ReadAll(path.c_str()));
    DeleteFileA(path.c_str());
}

} // namespace

int main()
{
    // The a-umlaut tells the encodings apart where plain ASCII might not: E4 00, 00 E4, or C3 A4
    // in the UTF-8 case.
    const std::u16string text = u"[s]\r\nk=v\u00E4\r\n";
    const TProbe probes[] = {
        { "UTF-16LE with mark", Le(text, true) },
        { "UTF-16BE with mark", Be(text, true) },
        { "UTF-16LE without mark", Le(text, false) },
        { "UTF-16BE without mark", Be(text, false) },
        { "UTF-8 with mark", "\xEF\xBB\xBF[s]\r\nk=v\xC3\xA4\r\n" },
    };
    for (const TProbe& probe : probes)
        Probe(probe);
}
