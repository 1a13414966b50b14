// The INI accessor: any bytes read as a file, then a sequence of changes
// decoded from the input, some made by a second writer in between, write-
// backs, and a fresh read. Every read, before and after writing, must give
// what the file said, changed by exactly the operations that were made.
//
// Input: two bytes of file length (little-endian, cut to what is there; the
// top bit asks for one more byte, which puts the file across the edge of the
// accessor's read buffer, below), the file, then operations, each a kind
// byte and its names and value.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "vcl/IniFiles.h"
#include "vcl/IniText.h"

using namespace vcl;
using xktfuzz::Check;
using xktfuzz::Shown;

namespace {

// A folder of this process's own, removed when the process exits.
class TScratchFolder {
public:
    TScratchFolder()
    {
        // Write-backs flush to disk; a memory file system makes that cheap.
        std::error_code ec;
        FPath = std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                              : std::filesystem::temp_directory_path();
        FPath /= "xkt-ini-fuzz-" + std::to_string(std::random_device()());
        std::filesystem::create_directories(FPath);
    }
    ~TScratchFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(FPath, ec);
    }
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;

    std::string File(const std::string& name) const { return (FPath / name).string(); }

private:
    std::filesystem::path FPath;
};

std::string FuzzFilePath()
{
    static const TScratchFolder folder;
    static const std::string path = folder.File("fuzz.ini");
    return path;
}

std::string EdgeFilePath()
{
    static const TScratchFolder folder;
    static const std::string path = folder.File("edge.ini");
    return path;
}

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Names match ignoring ASCII case only.
std::string Folded(std::string_view name)
{
    std::string folded(name);
    for (char& c : folded)
        c = AsciiLower(c);
    return folded;
}

std::string_view Trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool IsUtf8(std::string_view s)
{
    for (std::size_t i = 0; i < s.size();) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        std::size_t length = b < 0x80 ? 1
            : b >= 0xC2 && b < 0xE0   ? 2
            : b >= 0xE0 && b < 0xF0   ? 3
            : b >= 0xF0 && b < 0xF5   ? 4
                                      : 0;
        if (length == 0 || i + length > s.size())
            return false;
        char32_t cp = length == 1 ? b : b & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            unsigned char c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80)
                return false;
            cp = cp << 6 | (c & 0x3F);
        }
        if ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF))
            || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

struct TOperation {
    TIniChange::TKind Kind;
    std::string Section;
    std::string Key;
    std::string Value;
};

// Whether WriteString refuses, by the rules its header states.
bool Refused(const TOperation& op, bool utf16)
{
    if (op.Kind != TIniChange::TKind::WriteString)
        return false;
    const std::string_view parts[] = { Trimmed(op.Section), Trimmed(op.Key), op.Value };
    for (std::string_view part : parts)
        if (part.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos
            || (utf16 && !IsUtf8(part)))
            return true;
    std::string_view key = Trimmed(op.Key);
    return key.starts_with('[') || key.starts_with(';') || key.find('=') != std::string_view::npos;
}

// The file as the operations leave it, over what it said when first read.
class TModel {
public:
    explicit TModel(const TIniFile& original)
        : FOriginal(&original)
    {
    }

    void Apply(const TOperation& op)
    {
        TSection& section = FSections[Folded(Trimmed(op.Section))];
        const std::string key = Folded(Trimmed(op.Key));
        switch (op.Kind) {
        case TIniChange::TKind::WriteString:
            section.Written = true;
            section.Keys[key] = op.Value;
            break;
        case TIniChange::TKind::DeleteKey:
            section.Keys[key] = std::nullopt;
            break;
        case TIniChange::TKind::EraseSection:
            section = TSection { false, true, {} };
            break;
        }
    }

    std::optional<std::string> Value(const std::string& section, const std::string& key) const
    {
        auto s = FSections.find(Folded(Trimmed(section)));
        if (s != FSections.end()) {
            auto k = s->second.Keys.find(Folded(Trimmed(key)));
            if (k != s->second.Keys.end())
                return k->second;
            if (s->second.Erased)
                return std::nullopt;
        }
        if (!FOriginal->ValueExists(section, key))
            return std::nullopt;
        return FOriginal->ReadString(section, key, "");
    }

    // Folded names of the sections ReadSections lists.
    std::set<std::string> Sections() const
    {
        std::set<std::string> names;
        TStringList original;
        FOriginal->ReadSections(original);
        for (const std::string& name : original)
            names.insert(Folded(name));
        for (const auto& [name, section] : FSections) {
            if (section.Erased)
                names.erase(name);
            if (section.Written && !name.empty())
                names.insert(name);
        }
        return names;
    }

    // Every section and key the original file or an operation named.
    std::vector<std::pair<std::string, std::string>> Probes(const std::vector<TOperation>& ops) const
    {
        std::vector<std::pair<std::string, std::string>> probes;
        TStringList sections;
        FOriginal->ReadSections(sections);
        sections.Add("");
        for (const std::string& section : sections) {
            TStringList values;
            FOriginal->ReadSectionValues(section, values);
            for (const std::string& line : values)
                probes.emplace_back(section, line.substr(0, line.find('=')));
        }
        for (const TOperation& op : ops)
            probes.emplace_back(op.Section, op.Key);
        return probes;
    }

private:
    struct TSection {
        bool Written = false; // a WriteString since the last erase
        bool Erased = false; // the original file's entries are gone
        std::map<std::string, std::optional<std::string>> Keys; // set or deleted since
    };

    const TIniFile* FOriginal;
    std::map<std::string, TSection> FSections;
};

void CheckReads(
    const TIniFile& ini, const TModel& model, const std::vector<TOperation>& ops, const char* when)
{
    for (const auto& [section, key] : model.Probes(ops)) {
        std::optional<std::string> expected = model.Value(section, key);
        bool exists = ini.ValueExists(section, key);
        std::string detail = std::string(when) + ": [" + Shown(section) + "] " + Shown(key);
        Check(exists == expected.has_value(), "a key exists exactly when the operations leave it", detail);
        if (expected)
            Check(ini.ReadString(section, key, "") == *expected, "a key reads as the operations leave it",
                detail + " = " + Shown(ini.ReadString(section, key, "")) + ", expected " + Shown(*expected));
    }
    TStringList listed;
    ini.ReadSections(listed);
    std::set<std::string> names;
    for (const std::string& name : listed)
        names.insert(Folded(name));
    Check(static_cast<std::size_t>(listed.Count()) == names.size(), "each section is listed once", when);
    Check(names == model.Sections(), "the sections listed are those the operations leave", when);
}

std::vector<std::pair<std::string, std::vector<std::string>>> EverySection(const TIniFile& ini)
{
    TStringList sections;
    ini.ReadSections(sections);
    sections.Insert(0, "");
    std::vector<std::pair<std::string, std::vector<std::string>>> read;
    for (const std::string& section : sections) {
        TStringList values;
        ini.ReadSectionValues(section, values);
        read.emplace_back(section, std::vector<std::string>(values.begin(), values.end()));
    }
    return read;
}

// The accessor reads a file through a buffer in whole lines: with comment
// lines before it that put the buffer's edge `where` (0 to 255) of the way
// into the text, the file must read as it does alone.
void CheckTheBufferEdgeChangesNothing(
    const std::string& content, std::uint8_t where, const TIniFile& original)
{
    // A UTF-16 file (either mark) is read whole, and a UTF-8 mark must stay first.
    if (!Utf16Mark(content).empty())
        return;
    const std::string_view mark = content.starts_with("\xEF\xBB\xBF") ? "\xEF\xBB\xBF" : "";
    const std::string_view text = std::string_view(content).substr(mark.size());
    const std::size_t at = std::min(text.size() * where / 255, IniReadBufferSize - 3);
    std::string padded(mark);
    const std::size_t fill = IniReadBufferSize - at;
    while (padded.size() - mark.size() + 103 < fill)
        padded += ";" + std::string(97, 'c') + "\r\n";
    padded += ";" + std::string(fill - (padded.size() - mark.size()) - 3, 'c') + "\r\n";
    padded += text;
    xktfuzz::Trace("buffer edge at byte " + std::to_string(at) + " of the text");
    const std::string path = EdgeFilePath();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << padded;
    }
    Check(EverySection(TIniFile(path)) == EverySection(original),
        "a file reads the same wherever the read buffer's edge falls", "at byte " + std::to_string(at));
}

// Names from a small alphabet meet each other and the file's own names
// often; the high bit picks a name of the file, with its case changed.
std::string Name(xktfuzz::TInput& input, const std::vector<std::string>& known)
{
    static constexpr char Characters[] = "aAbB1. []=;\t\"'`|~\r\n\0\xC3\xA9\xFF";
    static constexpr std::string_view Alphabet(Characters, sizeof Characters - 1);
    std::uint8_t choice = input.Byte();
    if (choice & 0x80 && !known.empty()) {
        std::string name = known[choice % known.size()];
        if (choice & 0x40)
            for (char& c : name)
                c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        return name;
    }
    std::string name;
    for (int n = choice % 5; n > 0; --n)
        name += Alphabet[input.Byte() % Alphabet.size()];
    return name;
}

std::string Value(xktfuzz::TInput& input)
{
    std::uint8_t length = input.Byte() % 12;
    std::string value;
    for (std::uint8_t i = 0; i < length; ++i) {
        std::uint8_t b = input.Byte();
        value += b < 0xC0 ? "ab \t\"'=;[]` x"[b % 13] : static_cast<char>(b);
    }
    return value;
}

std::vector<std::string> KeysOf(const TIniFile& ini, const std::string& section)
{
    TStringList values;
    ini.ReadSectionValues(section, values);
    std::vector<std::string> keys;
    for (const std::string& line : values)
        keys.push_back(line.substr(0, line.find('=')));
    return keys;
}

void Make(TIniFile& ini, const TOperation& op)
{
    static constexpr const char* Kinds[] = { "WriteString", "DeleteKey", "EraseSection" };
    xktfuzz::Trace(std::string(Kinds[static_cast<int>(op.Kind)]) + " [" + Shown(op.Section) + "] "
        + Shown(op.Key) + " = " + Shown(op.Value));
    switch (op.Kind) {
    case TIniChange::TKind::WriteString:
        ini.WriteString(op.Section, op.Key, op.Value);
        break;
    case TIniChange::TKind::DeleteKey:
        ini.DeleteKey(op.Section, op.Key);
        break;
    case TIniChange::TKind::EraseSection:
        ini.EraseSection(op.Section);
        break;
    }
}

// Makes the change, or checks that it is refused and changes nothing.
bool MakeOrRefuse(TIniFile& ini, const TOperation& op, bool utf16)
{
    const bool refused = Refused(op, utf16);
    const std::size_t pending = ini.PendingChanges().size();
    try {
        Make(ini, op);
    } catch (const EIniFileException&) {
        Check(refused, "only what the rules refuse is refused",
            Shown(op.Section) + " " + Shown(op.Key) + " " + Shown(op.Value));
        Check(ini.PendingChanges().size() == pending, "a refused change records nothing");
        return false;
    }
    Check(!refused, "what the rules refuse is refused",
        Shown(op.Section) + " " + Shown(op.Key) + " " + Shown(op.Value));
    return true;
}

// The profile API reads a file of UTF-16 without a byte-order mark as ANSI
// text: a write to it is refused and leaves every byte as it was.
void CheckUnmarkedUtf16IsNeverWritten(const std::string& path, const std::string& content)
{
    TIniFile ini(path);
    ini.WriteString("xkt", "k", "v");
    bool refused = false;
    try {
        ini.UpdateFile(TDeletionFailure::Raise);
    } catch (const EIniFileException&) {
        refused = true;
    }
    Check(refused, "a file that looks like UTF-16 without a mark is not written");
    std::ifstream in(path, std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Check(after == content, "a refused write leaves the file as it was");
}

// Writes back; false when the write is refused because the file as it is
// now looks like UTF-16 without a mark, which edits can make of a file
// (deleting the lines before a run of NUL-paired bytes): it stays as it was.
bool WriteBack(TIniFile& ini, const std::string& path)
{
    const std::string before = FileBytes(path);
    try {
        ini.UpdateFile(TDeletionFailure::Raise);
        return true;
    } catch (const EIniFileException&) {
        Check(LooksLikeUnmarkedUtf16(before),
            "only a file that looks like UTF-16 without a mark refuses a write");
        Check(FileBytes(path) == before, "a refused write leaves the file as it was");
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    xktfuzz::TInput input(data, size);
    std::size_t length = input.Byte();
    length |= static_cast<std::size_t>(input.Byte()) << 8;
    const bool acrossTheEdge = length & 0x8000;
    const std::uint8_t where = acrossTheEdge ? input.Byte() : 0;
    const std::string content(input.Bytes(length & 0x7FFF));
    const bool utf16 = !vcl::Utf16Mark(content).empty();
    xktfuzz::Trace("file " + Shown(content));

    const std::string path = FuzzFilePath();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << content;
    }
    if (!utf16 && vcl::LooksLikeUnmarkedUtf16(content)) {
        CheckUnmarkedUtf16IsNeverWritten(path, content);
        return 0;
    }
    TIniFile original(path);
    if (acrossTheEdge)
        CheckTheBufferEdgeChangesNothing(content, where, original);
    TStringList sectionList;
    original.ReadSections(sectionList);
    const std::vector<std::string> sections(sectionList.begin(), sectionList.end());

    // `file` is what the file holds, `view` what this accessor's reads give.
    TModel file(original);
    TModel view(original);
    std::vector<TOperation> ours;
    std::vector<TOperation> all;
    bool written = false;
    {
        TIniFile ini(path);
        for (int count = 0; count < 48 && !input.Empty(); ++count) {
            const std::uint8_t kind = input.Byte();
            TOperation op { TIniChange::TKind::WriteString, Name(input, sections), {}, {} };
            switch (kind % 8) {
            case 0:
            case 1:
            case 2:
                op.Key = Name(input, KeysOf(original, op.Section));
                op.Value = Value(input);
                break;
            case 3:
            case 4:
                op.Kind = TIniChange::TKind::DeleteKey;
                op.Key = Name(input, KeysOf(original, op.Section));
                break;
            case 5:
                op.Kind = TIniChange::TKind::EraseSection;
                break;
            case 6: {
                // Another process writes the file in between.
                op.Key = Name(input, KeysOf(original, op.Section));
                op.Value = Value(input);
                TIniFile other(path);
                xktfuzz::Trace("another writer:");
                if (MakeOrRefuse(other, op, utf16)) {
                    if (!WriteBack(other, path))
                        return 0;
                    file.Apply(op);
                    all.push_back(op);
                    written = true;
                }
                continue;
            }
            case 7:
                // Writing back nothing reads nothing again: the view stays.
                xktfuzz::Trace("UpdateFile");
                if (!WriteBack(ini, path))
                    return 0;
                if (!ours.empty()) {
                    for (const TOperation& pending : ours)
                        file.Apply(pending);
                    view = file;
                    written = true;
                }
                ours.clear();
                CheckReads(ini, view, all, "after a write-back");
                continue;
            }
            const std::size_t pending = ini.PendingChanges().size();
            if (MakeOrRefuse(ini, op, utf16)) {
                // A change that changes nothing in the view is not recorded
                // and so not made to a newer file either.
                view.Apply(op);
                if (ini.PendingChanges().size() > pending)
                    ours.push_back(op);
                all.push_back(op);
            }
        }
        CheckReads(ini, view, all, "before writing back");
        written = written || ini.Modified();
        if (!WriteBack(ini, path))
            return 0;
        for (const TOperation& pending : ours)
            file.Apply(pending);
    }
    TIniFile reread(path);
    CheckReads(reread, file, all, "read again");
    if (!written)
        Check(FileBytes(path) == content, "a file nobody changed keeps its bytes");
    return 0;
}
