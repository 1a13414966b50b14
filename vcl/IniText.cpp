/*
 * Splits INI text into lines, tells what each line is, and reads, encodes and checks names and
 * values, mostly as views into the caller's text. The line functions share one walk: the end of a
 * line's content, then the start of the next line, so LF, CR and CR LF can be mixed. Names are
 * compared, keyed and hashed under the same ASCII case folding, which is what lets a hash lookup
 * be confirmed by a comparison. UTF-16 files are turned into UTF-8 on reading and back on writing,
 * so everything between works on bytes.
 */
#include "IniText.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "System.h"

namespace vcl {

namespace {

// Bytes outside A to Z stay as they are, whatever the locale, so accented letters in UTF-8 names
// remain case-sensitive.
char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

// The result points into `s`, and is empty where `s` is all blanks.
std::string_view TrimIniBlanks(std::string_view s)
{
    while (!s.empty() && IsIniBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsIniBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool SameIniName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}

// Two names get equal keys exactly when SameIniName holds for them; both must fold case alike.
std::string IniNameKey(std::string_view name)
{
    std::string key(name);
    for (char& c : key)
        c = AsciiLower(c);
    return key;
}

namespace {

// Eight bytes with their ASCII capitals lower-cased, all at once: a byte's
// top bit marks it as at least "A" and not past "Z" after its own top bit
// is cleared (so no carry crosses into the next byte), and as ASCII.
std::uint64_t AsciiLower8(std::uint64_t bytes)
{
    constexpr std::uint64_t Ones = 0x0101010101010101ull;
    const std::uint64_t low7 = bytes & (0x7F * Ones);
    // Each addend brings one letter up to 0x80: "A" is 0x41 + 0x3F = 0x80, and "[", the first past
    // "Z", is 0x5B + 0x25 = 0x80. With low7 at most 0x7F, no sum exceeds 0xBE.
    const std::uint64_t fromA = low7 + (0x80 - 'A') * Ones;
    const std::uint64_t pastZ = low7 + (0x80 - 'Z' - 1) * Ones;
    const std::uint64_t capitals = (fromA ^ pastZ) & ~bytes & (0x80 * Ones);
    // The marker 0x80 shifted right by two is 0x20, the bit that separates the cases: 0x41 becomes
    // 0x61.
    return bytes | capitals >> 2;
}

// Folding happens here, so names that SameIniName calls equal hash alike. The final shift brings
// the well-mixed high bits down into the low half.
std::uint64_t MixIn(std::uint64_t h, std::uint64_t bytes)
{
    h = (h ^ AsciiLower8(bytes)) * 0xff51afd7ed558ccdull;
    return h ^ h >> 32;
}

} // namespace

// Eight bytes a step: a key is hashed for every line of a section read.
std::size_t TIniNameHash::operator()(std::string_view name) const
{
    // Starting from the length keeps apart names whose padded bytes agree, such as "a" and "a"
    // followed by a NUL.
    std::uint64_t h = name.size() * 0x9e3779b97f4a7c15ull;
    std::size_t i = 0;
    for (; i + 8 <= name.size(); i += 8) {
        std::uint64_t bytes;
        std::memcpy(&bytes, name.data() + i, 8);
        h = MixIn(h, bytes);
    }
    // Names of 0, 8, 16 and so on bytes have nothing left over. One of 11 bytes goes on to hash
    // bytes 3 to 10, of which 3 to 7 were hashed already.
    if (i == name.size())
        return static_cast<std::size_t>(h);
    // The last eight bytes, overlapping those hashed, spare a call to copy the rest.
    std::uint64_t bytes = 0;
    if (name.size() >= 8)
        std::memcpy(&bytes, name.data() + name.size() - 8, 8);
    else
        for (std::size_t k = 0; k < name.size(); ++k)
            bytes |= std::uint64_t(static_cast<unsigned char>(name[k])) << 8 * k;
    return static_cast<std::size_t>(MixIn(h, bytes));
}

// --- Lines ------------------------------------------------------------------

std::string_view LineBreakText(TLineBreak b)
{
    switch (b) {
    case TLineBreak::Lf:
        return "\n";
    case TLineBreak::Cr:
        return "\r";
    case TLineBreak::CrLf:
        return "\r\n";
    case TLineBreak::None:
        break;
    }
    return {};
}

bool EndsWithLineBreak(std::string_view s)
{
    return !s.empty() && (s.back() == '\n' || s.back() == '\r');
}

// Keeps the next LF and next CR found, and searches again only for one that lies before `from`. A
// break that never occurs is remembered as the text's size, so a file with LF alone is scanned for
// CR once and not once per line. Positions must not go backwards, or a break before the remembered
// one would be missed.
std::size_t TLineBreaks::FarContentEnd(std::size_t from)
{
    if (FNextLf == NoIniPos || FNextLf < from)
        FNextLf = Find('\n', from);
    if (FNextCr == NoIniPos || FNextCr < from)
        FNextCr = Find('\r', from);
    return std::min(FNextLf, FNextCr);
}

// `contentEnd` must be where a line's content ends: the distance to the next line is then the
// length of the break, 0 at the end of the text.
TLineBreak TLineBreaks::BreakAt(std::size_t contentEnd) const
{
    switch (NextLineStart(contentEnd) - contentEnd) {
    case 0:
        return TLineBreak::None;
    case 2:
        return TLineBreak::CrLf;
    default:
        return FText[contentEnd] == '\n' ? TLineBreak::Lf : TLineBreak::Cr;
    }
}

std::size_t TLineBreaks::Find(char c, std::size_t from) const
{
    if (from >= FText.size())
        return FText.size();
    const void* hit = std::memchr(FText.data() + from, c, FText.size() - from);
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - FText.data()) : FText.size();
}

TLineBreak FirstLineBreak(std::string_view text)
{
    TLineBreaks breaks(text);
    return breaks.BreakAt(breaks.ContentEnd(0));
}

// The lines are views, so the text must outlive them. A break at the very end adds no empty line:
// "a\n" gives one line, and empty text none.
std::vector<std::string_view> SplitIniLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    TLineBreaks breaks(text);
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t end = breaks.ContentEnd(pos);
        lines.push_back(text.substr(pos, end - pos));
        pos = breaks.NextLineStart(end);
    }
    return lines;
}

std::size_t LongestIniLine(std::string_view text)
{
    std::size_t longest = 0;
    TLineBreaks breaks(text);
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t end = breaks.ContentEnd(pos);
        longest = std::max(longest, end - pos);
        pos = breaks.NextLineStart(end);
    }
    return longest;
}

// --- What a line is ---------------------------------------------------------

std::optional<std::string_view> IniHeaderName(std::string_view fromBracket)
{
    // The caller passes text that begins with "[". The last "]" closes the name, so "[a]b] x"
    // names "a]b" and what follows is ignored; "[]" is a header with an empty name.
    std::string_view inside = fromBracket.substr(1);
    std::size_t close = inside.rfind(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    return TrimIniBlanks(inside.substr(0, close));
}

// The order of the tests decides: a line starting with ";" is a comment even with "=" in it, and
// "[a]=1" is a header. A blank line returns with Kind as it was initialised.
TIniLineParts ClassifyIniLine(std::string_view line)
{
    TIniLineParts parts;
    while (parts.First < line.size() && IsIniBlank(line[parts.First]))
        ++parts.First;
    if (parts.First == line.size())
        return parts;
    if (line[parts.First] == ';') {
        parts.Kind = TIniLineKind::Comment;
        return parts;
    }
    // Without a "]" the line falls through, so "[a=1" is an entry whose key is "[a".
    if (line[parts.First] == '[') {
        if (std::optional<std::string_view> name = IniHeaderName(line.substr(parts.First))) {
            parts.Kind = TIniLineKind::Header;
            parts.Close = line.rfind(']');
            parts.Name = *name;
            return parts;
        }
    }
    parts.Equals = FindIniBytesNear<'='>(line, parts.First);
    // The near search covers usual keys; only a line without "=" there is searched on, from the
    // first byte not yet looked at. The min keeps that start within the line.
    if (parts.Equals == NoIniPos)
        parts.Equals = line.find('=', std::min(line.size(), parts.First + IniNearBytes));
    if (parts.Equals == std::string_view::npos) {
        parts.Kind = TIniLineKind::Other;
        return parts;
    }
    parts.Kind = TIniLineKind::Entry;
    // The key may be empty, as in "=1", which is still an entry.
    parts.Name = TrimIniBlanks(line.substr(0, parts.Equals));
    return parts;
}

// Jumps from "[" to "[" instead of classifying each line. `from` must be the start of a line,
// since it is accepted as one. The result is the line's start, before any blanks that indent the
// bracket.
std::size_t FindHeaderLine(std::string_view text, std::size_t from)
{
    for (std::size_t pos = from; pos < text.size();) {
        std::size_t bracket = text.find('[', pos);
        if (bracket == std::string_view::npos)
            return NoIniPos;
        std::size_t lineStart = bracket;
        while (lineStart > from && IsIniBlank(text[lineStart - 1]))
            --lineStart;
        std::size_t end = IniLineEnd(text, bracket);
        // Only blanks may stand between the line's start and the bracket, as ClassifyIniLine
        // requires too: in "a=[b]" the walk back stops at "=", so it is no header.
        if ((lineStart == from || text[lineStart - 1] == '\n' || text[lineStart - 1] == '\r')
            && IniHeaderName(text.substr(bracket, end - bracket)))
            return lineStart;
        pos = bracket + 1;
    }
    return NoIniPos;
}

// --- Values -----------------------------------------------------------------

std::string_view ReadIniValue(std::string_view raw)
{
    // Trimming comes before unquoting, so blanks inside quotes survive. Only one pair is removed,
    // and the size test keeps a lone quote from counting as both ends.
    std::string_view value = TrimIniBlanks(raw);
    if (std::size_t nul = value.find('\0'); nul != std::string_view::npos)
        value = value.substr(0, nul);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

// Quoting only what reading would change keeps ordinary lines as people
// write them and makes every value read back as written.
std::string EncodeIniValue(std::string_view value)
{
    if (ReadIniValue(value) == value)
        return std::string(value);
    // A value already in quotes gets a second pair, of which reading removes only the outer one.
    // The value must hold no NUL, since reading would cut it there; IniWriteRefusal turns such
    // values down.
    std::string quoted;
    quoted.reserve(value.size() + 2);
    quoted += '"';
    quoted += value;
    quoted += '"';
    assert(ReadIniValue(quoted) == value);
    return quoted;
}

// Returns the first reason found against writing these parts, or nothing where there is none.
std::optional<std::string> IniWriteRefusal(
    std::string_view section, std::string_view key, std::string_view value, bool utf16)
{
    struct TPart {
        std::string_view Text;
        const char* What;
    };
    const TPart parts[] = { { section, "the section name" }, { key, "the key" }, { value, "the value" } };
    for (const TPart& part : parts) {
        if (part.Text.find_first_of("\r\n") != std::string_view::npos)
            return std::string(part.What) + " contains a line break";
        if (part.Text.find('\0') != std::string_view::npos)
            return std::string(part.What) + " contains a NUL byte";
        if (utf16 && !IsUtf8Text(part.Text))
            return std::string(part.What) + " is not UTF-8 text, which a UTF-16 file needs";
    }
    // Each would read back as another key, a comment or a section header.
    if (key.starts_with('['))
        return "the key begins with \"[\"";
    if (key.starts_with(';'))
        return "the key begins with \";\"";
    if (key.find('=') != std::string_view::npos)
        return "the key contains \"=\"";
    return std::nullopt;
}

// For display only: backslashes are not escaped, so the result cannot be turned back with
// certainty. Bytes from 0x80 up pass unchanged, which keeps UTF-8 letters readable.
std::string PrintableIniText(std::string_view s)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : s) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\0')
            out += "\\0";
        else if (u < 0x20 || u == 0x7F)
            out += { '\\', 'x', Hex[u >> 4], Hex[u & 15] };
        else
            out += c;
    }
    return out;
}

// --- Encodings --------------------------------------------------------------

bool IsUtf8Text(std::string_view s)
{
    char32_t cp = 0;
    for (std::size_t i = 0, n = 0; i < s.size(); i += n)
        if ((n = DecodeUtf8(s, i, cp)) == 0)
            return false;
    return true;
}

std::string DecodeUtf16(std::string_view bytes, bool bigEndian)
{
    std::string out;
    out.reserve(bytes.size());
    auto unitAt = [&](std::size_t i) {
        const auto first = static_cast<char32_t>(static_cast<unsigned char>(bytes[i]));
        const auto second = static_cast<char32_t>(static_cast<unsigned char>(bytes[i + 1]));
        return bigEndian ? first << 8 | second : second << 8 | first;
    };
    // An odd last byte is dropped.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char32_t unit = unitAt(i);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
            char32_t low = unitAt(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        // A surrogate without its partner is passed on as a code point of its own, which
        // AppendUtf16 accepts on the way back.
        AppendUtf8(out, unit);
    }
    return out;
}

bool AppendUtf16(std::string& out, std::string_view text, bool bigEndian)
{
    const std::size_t start = out.size();
    auto unit = [&](char32_t u) {
        const char high = static_cast<char>(u >> 8);
        const char low = static_cast<char>(u & 0xFF);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    };
    char32_t cp = 0;
    for (std::size_t i = 0, n = 0; i < text.size(); i += n) {
        // Lone surrogates pass, as decoding a UTF-16 file keeps them, so
        // that its unchanged lines are written back as they were.
        if ((n = DecodeUtf8(text, i, cp, true)) == 0) {
            // On failure `out` is cut back to what it held before the call, so no half-converted
            // text is left in it.
            out.resize(start);
            return false;
        }
        if (cp >= 0x10000) {
            unit(0xD800 + ((cp - 0x10000) >> 10));
            unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            unit(cp);
        }
    }
    return true;
}

std::string_view Utf16Mark(std::string_view bytes)
{
    if (bytes.starts_with(Utf16LeBom))
        return Utf16LeBom;
    if (bytes.starts_with(Utf16BeBom))
        return Utf16BeBom;
    return {};
}

// Latin text in UTF-16 has a NUL in the same half of nearly every pair. More than half of the
// pairs in the first 4096 bytes must show that, and none the opposite; a pair of two NULs counts
// for neither side.
bool LooksLikeUnmarkedUtf16(std::string_view bytes)
{
    const std::size_t pairs = std::min<std::size_t>(bytes.size(), 4096) / 2;
    std::size_t nulFirst = 0;
    std::size_t nulSecond = 0;
    for (std::size_t i = 0; i < pairs; ++i) {
        const bool first = bytes[2 * i] == '\0';
        const bool second = bytes[2 * i + 1] == '\0';
        nulFirst += first && !second;
        nulSecond += second && !first;
    }
    return pairs > 0 && std::max(nulFirst, nulSecond) * 2 > pairs && std::min(nulFirst, nulSecond) == 0;
}

// Without a mark the bytes are copied as they are, neither checked as UTF-8 nor tested for
// unmarked UTF-16.
std::string IniFileText(std::string_view bytes)
{
    if (std::string_view mark = Utf16Mark(bytes); !mark.empty())
        return DecodeUtf16(bytes.substr(mark.size()), mark == Utf16BeBom);
    if (bytes.starts_with(Utf8Bom))
        bytes.remove_prefix(Utf8Bom.size());
    return std::string(bytes);
}

} // namespace vcl
