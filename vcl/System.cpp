/*
 * Provides the text, number, UTF-8 and path helpers, and the program name, that the rest of the
 * library builds on. Comparing, matching and hashing without regard to case all go through
 * LowerCodePoint, directly for ASCII and through AnsiLowerCase otherwise, so they agree on which
 * texts are equal. Two pieces of state last as long as the process: a count of holds that stops
 * FileCreateEmpty, and the executable's path, which ParamStr looks up on first need.
 */
#include "System.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <climits>
#include <cstdint>
#include <fstream>

#include "SysFilesNative.h"

namespace vcl {

// Builds the exception and returns it; throwing it is left to the caller.
EListError EListError::IndexOutOfBounds(std::int64_t index)
{
    return EListError("List index out of bounds (" + IntToStr(index) + ")");
}

std::string IntToStr(std::int64_t value)
{
    return std::to_string(value);
}

static bool ParseInt32(std::string_view text, std::int32_t& result)
{
    const char* first = text.data();
    const char* last = first + text.size();
    // std::from_chars accepts a leading minus but no plus, so a plus is stepped over here.
    if (first != last && *first == '+')
        ++first;
    auto [end, ec] = std::from_chars(first, last, result);
    // Requiring `end == last` rejects trailing characters: "12x" parses 12 but stops before the x.
    // A value beyond 32 bits comes back as an error in `ec`.
    return ec == std::errc() && end == last && first != last;
}

std::int32_t StrToIntDef(std::string_view text, std::int32_t fallback)
{
    std::int32_t result = 0;
    return ParseInt32(text, result) ? result : fallback;
}

std::int32_t StrToInt(std::string_view text)
{
    std::int32_t result = 0;
    if (!ParseInt32(text, result))
        throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
    return result;
}

namespace {

// Lower-case partner of an upper-case code point in the ranges we fold.
char32_t LowerCodePoint(char32_t c)
{
    if (c >= U'A' && c <= U'Z')
        return c + 32;
    // 0xD7 is the multiplication sign and 0x3A2 is unassigned, so both stay as they are inside
    // otherwise upper-case ranges.
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2)
        || (c >= 0x410 && c <= 0x42F))
        return c + 32;
    // These Cyrillic capitals lie 80 below their partners, not 32: 0x401 becomes 0x451.
    if (c >= 0x400 && c <= 0x40F)
        return c + 80;
    if (c >= 0x100 && c <= 0x17F && c % 2 == 0 && c != 0x130 && c != 0x138)
        return c + 1;
    return c;
}

} // namespace

// The caller must pass a valid code point, since nothing is checked here. For example, 0x20AC
// takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// `pos` must be inside `s`. `cp` may already be overwritten when the result is 0, so use it only
// after a non-zero result.
std::size_t DecodeUtf8(std::string_view s, std::size_t pos, char32_t& cp, bool allowSurrogates)
{
    unsigned char b0 = s[pos];
    std::size_t n;
    char32_t min;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
        // C0 and C1 are left out as lead bytes because they could only start overlong forms. Bytes
        // C3 89 give 3, then (3 << 6) | 9 = 0xC9.
        n = 2, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (pos + n > s.size())
        return 0;
    for (std::size_t i = 1; i < n; ++i) {
        unsigned char b = s[pos + i];
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // `min` catches overlong forms that the lead byte lets through: E0 80 80 decodes to 0, below
    // 0x800. F4 90 80 80 gives 0x110000, past the last code point.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF && !allowSurrogates))
        return 0;
    return n;
}

std::string AnsiLowerCase(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = text[i];
        char32_t cp = 0;
        if (c < 0x80) {
            out += char(LowerCodePoint(c));
        } else if (DecodeUtf8(text, i, cp) == 2) {
            // Every code point folded has a partner of the same length.
            AppendUtf8(out, LowerCodePoint(cp));
            // Skips the continuation byte, which was consumed with its lead byte.
            ++i;
        } else {
            // Longer sequences and malformed bytes are copied one byte at a time, so they pass
            // through unchanged.
            out += char(c);
        }
    }
    return out;
}

int AnsiCompareText(std::string_view a, std::string_view b)
{
    // ASCII, the usual case, is compared without lower-case copies; from the
    // first other byte on, the rest of each is lower-cased, which gives the
    // order of the whole since folding keeps every character's length.
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        unsigned char x = a[i], y = b[i];
        if ((x | y) >= 0x80)
            return AnsiLowerCase(a.substr(i)).compare(AnsiLowerCase(b.substr(i)));
        if (LowerCodePoint(x) != LowerCodePoint(y))
            return LowerCodePoint(x) < LowerCodePoint(y) ? -1 : 1;
    }
    // The shared part is equal here, so a text that is a prefix of the other sorts first.
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

bool AnsiSameText(std::string_view a, std::string_view b)
{
    // Folding keeps every character's length, so unequal lengths never match;
    // ASCII, the usual case, is compared without making lower-case copies.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = a[i], y = b[i];
        if ((x | y) >= 0x80)
            return AnsiLowerCase(a.substr(i)) == AnsiLowerCase(b.substr(i));
        if (LowerCodePoint(x) != LowerCodePoint(y))
            return false;
    }
    return true;
}

namespace {

// FNV-1a of the bytes, each folded first, its bits then spread so that the
// low ones alone place a text in a table.
template <class TFold> std::uint64_t FoldedHash(std::string_view text, TFold&& fold)
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : text)
        h = (h ^ fold(c)) * 0x100000001b3ull;
    h ^= h >> 32;
    h *= 0x9e3779b97f4a7c15ull;
    return h ^ h >> 29;
}

} // namespace

// ASCII, the usual case, is folded as it is hashed, without a lower-case copy.
std::uint64_t AnsiTextHash(std::string_view text)
{
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return FoldedHash(
            text, [](unsigned char c) { return static_cast<unsigned char>(LowerCodePoint(c)); });
    // Folding first and hashing the bytes as they are gives the same result as folding ASCII on
    // the way, so the two branches agree.
    return FoldedHash(AnsiLowerCase(text), [](unsigned char c) { return c; });
}

std::string StringReplace(std::string_view text, std::string_view from, std::string_view to)
{
    // An empty `from` would be found at the same position forever, so the text is returned
    // unchanged.
    if (from.empty())
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    // The search resumes after the match in the source, so inserted text is never searched again:
    // replacing "aa" with "b" in "aaa" gives "ba".
    for (std::size_t hit; (hit = text.find(from, pos)) != std::string_view::npos; pos = hit + from.size()) {
        out.append(text.substr(pos, hit - pos));
        out.append(to);
    }
    out.append(text.substr(pos));
    return out;
}

bool IsPathDelimiter(char c)
{
    return c == '\\' || c == ':' || c == '/';
}

std::string ExtractFilePath(std::string_view path)
{
    // `i` is one past the character tested, so the delimiter itself is kept: "C:\dir\a.txt" gives
    // "C:\dir\", and "C:a" gives "C:".
    for (std::size_t i = path.size(); i > 0; --i)
        if (IsPathDelimiter(path[i - 1]))
            return std::string(path.substr(0, i));
    return {};
}

// A count rather than a flag, so that overlapping holds work: creation resumes only when the last
// one is destroyed.
static std::atomic<int> EmptyFileCreationHolds { 0 };

TEmptyFileCreationHold::TEmptyFileCreationHold()
{
    ++EmptyFileCreationHolds;
}

TEmptyFileCreationHold::~TEmptyFileCreationHold()
{
    --EmptyFileCreationHolds;
}

bool FileCreateEmpty(const std::string& path)
{
    if (EmptyFileCreationHolds > 0)
        return false;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    return file.good();
}

// A local static is built on first use, so it is ready even when called while other globals are
// still being initialised.
static std::string& ApplicationExeName()
{
    static std::string name;
    return name;
}

void SetApplicationExeName(std::string path)
{
    ApplicationExeName() = std::move(path);
}

std::string ParamStr(int index)
{
    if (index != 0)
        return {};
    // An empty name means not yet known, so setting an empty path makes the next call look up the
    // running executable again.
    if (ApplicationExeName().empty())
        ApplicationExeName() = RunningExecutablePath();
    return ApplicationExeName();
}

} // namespace vcl
