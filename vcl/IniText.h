// The text rules of INI files, the one place for them: what ends a line,
// what a section header and an entry are, trimming, quote stripping, name
// folding, what a writer may write and how a value is written, and the
// UTF-16 files the profile API also reads.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vcl {

// The largest INI file the accessor reads, and its longest line (the break
// not counted); past either, reading raises an error naming the file.
inline constexpr std::uint64_t IniMaxFileSize = std::uint64_t(1) << 30;
inline constexpr std::size_t IniMaxLineLength = std::size_t(16) << 20;

// On POSIX a TIniFile reads its file through a buffer of this size, keeping
// where each section lies, and reads a section's lines when they are first
// asked for; the file stays open while the TIniFile lives. On Windows, where
// a file held open may not be replaced, the file is read whole and closed.
inline constexpr std::size_t IniReadBufferSize = std::size_t(128) << 10;
// A larger file is read in stretches of about this size, each on a thread
// of its own.
inline constexpr std::size_t IniScanRangeSize = std::size_t(8) << 20;

inline constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";
inline constexpr std::string_view Utf16LeBom = "\xFF\xFE";
inline constexpr std::string_view Utf16BeBom = "\xFE\xFF";

// Blank and tab: what the accessor trims around names and values.
inline bool IsIniBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Names and values without the blanks and tabs the accessor trims around them.
std::string_view TrimIniBlanks(std::string_view s);
// Section and key names match ignoring ASCII case only, as the profile API
// matches them in every code page.
bool SameIniName(std::string_view a, std::string_view b);
// The name with its ASCII letters lower-cased: equal for names that match.
std::string IniNameKey(std::string_view name);

// Hash and equality of names as SameIniName matches them.
struct TIniNameHash {
    std::size_t operator()(std::string_view name) const;
};
struct TIniNameEqual {
    bool operator()(std::string_view a, std::string_view b) const { return SameIniName(a, b); }
};
template <class T> using TIniNameMap = std::unordered_map<std::string_view, T, TIniNameHash, TIniNameEqual>;

// --- Lines ------------------------------------------------------------------

inline constexpr std::size_t NoIniPos = static_cast<std::size_t>(-1);

enum class TLineBreak : std::uint8_t { None, Lf, Cr, CrLf };

std::string_view LineBreakText(TLineBreak b);
bool EndsWithLineBreak(std::string_view s);

// Most lines are shorter than this: their bytes are looked at eight at a
// time, which costs less than a call of memchr for each of them.
inline constexpr std::size_t IniNearBytes = 64;

// Where the first of `Bytes` stands among the IniNearBytes bytes of `text`
// from `from` on; NoIniPos where none of them does.
template <char... Bytes> std::size_t FindIniBytesNear(std::string_view text, std::size_t from)
{
    const std::size_t last = from + std::min(text.size() - from, IniNearBytes);
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t Ones = 0x0101010101010101u;
        // The lowest byte set is the first one equal to `c`: a borrow marks
        // bytes only above one that is.
        auto hits = [](std::uint64_t word, char c) {
            const std::uint64_t x = word ^ (Ones * static_cast<unsigned char>(c));
            return (x - Ones) & ~x & (Ones << 7);
        };
        for (; from + sizeof(std::uint64_t) <= last; from += sizeof(std::uint64_t)) {
            std::uint64_t word = 0;
            std::memcpy(&word, text.data() + from, sizeof word);
            if (const std::uint64_t found = (hits(word, Bytes) | ...))
                return from + static_cast<std::size_t>(std::countr_zero(found)) / 8;
        }
    }
    for (; from < last; ++from)
        if (((text[from] == Bytes) || ...))
            return from;
    return NoIniPos;
}

// What ends a line: LF, CR, or CR LF as one break. Looks at a line's first
// bytes itself, and past them finds breaks with memchr and remembers the
// next LF and the next CR, so a walk through the text looks at every byte a
// bounded number of times even in a file that has only one kind of break.
// The text must outlive the object.
class TLineBreaks {
public:
    explicit TLineBreaks(std::string_view text)
        : FText(text)
    {
    }

    // End of the content of the line that holds `from`; `from` must not go
    // backwards between calls.
    std::size_t ContentEnd(std::size_t from)
    {
        if (from >= FText.size())
            return FText.size();
        const std::size_t inLine = FindIniBytesNear<'\n', '\r'>(FText, from);
        return inLine != NoIniPos ? inLine : FarContentEnd(std::min(FText.size(), from + IniNearBytes));
    }
    std::size_t NextLineStart(std::size_t contentEnd) const
    {
        if (contentEnd >= FText.size())
            return FText.size();
        if (FText[contentEnd] == '\r' && contentEnd + 1 < FText.size() && FText[contentEnd + 1] == '\n')
            return contentEnd + 2;
        return contentEnd + 1;
    }
    TLineBreak BreakAt(std::size_t contentEnd) const;

private:
    std::size_t FarContentEnd(std::size_t from);
    std::size_t Find(char c, std::size_t from) const;

    std::string_view FText;
    std::size_t FNextLf = NoIniPos;
    std::size_t FNextCr = NoIniPos;
};

// Where the content of the line that holds `from` ends: at its break or at
// the end of the text. For a look at one line; a walk through many lines
// uses TLineBreaks.
inline std::size_t IniLineEnd(std::string_view text, std::size_t from)
{
    while (from < text.size() && text[from] != '\n' && text[from] != '\r')
        ++from;
    return from;
}

// The file's own line break is the one that ends its first line.
TLineBreak FirstLineBreak(std::string_view text);
// The lines of `text` without their breaks; no empty line after a last break.
std::vector<std::string_view> SplitIniLines(std::string_view text);
// Length of the longest line of `text`, its break not counted.
std::size_t LongestIniLine(std::string_view text);

// --- What a line is ---------------------------------------------------------

// A header is a line whose first non-blank character is "[" and which has a
// "]" after it; its name runs to the last "]" of the line, trimmed. An entry
// is any other line with "=" that is not blank or a ";" comment.
enum class TIniLineKind { Blank, Comment, Header, Entry, Other };

struct TIniLineParts {
    TIniLineKind Kind = TIniLineKind::Blank;
    std::size_t First = 0; // the first non-blank character
    std::size_t Close = 0; // Header: its last "]"
    std::size_t Equals = 0; // Entry: its first "="
    std::string_view Name; // Header: the name; Entry: the key; both trimmed
};

// `line` without its line break.
TIniLineParts ClassifyIniLine(std::string_view line);
// The name of the header whose "[" is the first character of `fromBracket`,
// a line without its break; nullopt if the line has no "]" after it.
std::optional<std::string_view> IniHeaderName(std::string_view fromBracket);

// A header line found in a text.
struct THeaderLine {
    std::size_t LineStart; // offsets in the text
    std::size_t Next; // where the following line begins
    std::string_view Name; // trimmed
    std::string_view Line; // with its line break
};

// Where the first header line at or after `from`, a line start, begins;
// NoIniPos if there is none. Reads only up to the end of that line.
std::size_t FindHeaderLine(std::string_view text, std::size_t from);

// Calls visit(const THeaderLine&) for each header line of `lines`, whole
// lines that begin at `offset` in the text, until it returns false. Looks at
// each "[" instead of at each line, which skips most of it.
template <class F> void ScanHeaders(std::string_view lines, std::size_t offset, F&& visit)
{
    TLineBreaks breaks(lines);
    const char* text = lines.data();
    for (std::size_t pos = 0; pos < lines.size();) {
        const void* hit = std::memchr(text + pos, '[', lines.size() - pos);
        if (!hit)
            return;
        std::size_t bracket = static_cast<std::size_t>(static_cast<const char*>(hit) - text);
        std::size_t lineStart = bracket;
        while (lineStart > 0 && IsIniBlank(text[lineStart - 1]))
            --lineStart;
        if (lineStart > 0 && text[lineStart - 1] != '\n' && text[lineStart - 1] != '\r') {
            pos = bracket + 1;
            continue;
        }
        std::size_t end = breaks.ContentEnd(bracket);
        std::size_t next = breaks.NextLineStart(end);
        if (std::optional<std::string_view> name = IniHeaderName(lines.substr(bracket, end - bracket)))
            if (!visit(THeaderLine {
                    offset + lineStart, offset + next, *name, lines.substr(lineStart, next - lineStart) }))
                return;
        pos = next;
    }
}

// --- Values -----------------------------------------------------------------

// What a reader gets from the text after "=": trimmed, then cut at the first
// NUL (so a blank before the NUL stays), then stripped of one pair of outer
// quotes.
std::string_view ReadIniValue(std::string_view raw);
// Given an entry's key and value where no line is made of them; both stay
// valid only during the call.
using TIniEntryVisitor = std::function<void(std::string_view key, std::string_view value)>;
// The text to write after "=" so that ReadIniValue gives `value` back:
// quoted only where reading would change it.
std::string EncodeIniValue(std::string_view value);
// Why a section, key and value cannot be written so that they read back as
// themselves (a line break, a NUL byte, a key that reads as a header, a
// comment or another key; text that is not UTF-8 in a UTF-16 file), or
// nullopt when they can.
std::optional<std::string> IniWriteRefusal(
    std::string_view section, std::string_view key, std::string_view value, bool utf16);
// Control characters shown escaped, so that a refused name with a line
// break in it cannot break a message.
std::string PrintableIniText(std::string_view s);

// --- Encodings --------------------------------------------------------------

bool IsUtf8Text(std::string_view s);
// UTF-16 bytes (little- or big-endian) as UTF-8, where a lone surrogate
// becomes a sequence that is not valid UTF-8.
std::string DecodeUtf16(std::string_view bytes, bool bigEndian);
// Appends the UTF-16 form of UTF-8 text that may hold lone surrogates, as
// DecodeUtf16 makes them; false, appending nothing, for other text.
bool AppendUtf16(std::string& out, std::string_view text, bool bigEndian);
// The mark of a UTF-16 file that `bytes` begin with, or empty.
std::string_view Utf16Mark(std::string_view bytes);
// Bytes that read as UTF-16 without a byte-order mark: in their first
// stretch, one byte of most pairs is NUL, always the same one. The profile
// API reads such a file as ANSI text.
bool LooksLikeUnmarkedUtf16(std::string_view bytes);
// The text of an INI file's bytes as the accessor reads it: without a UTF-8
// byte-order mark, and a UTF-16 file with a mark (FF FE or FE FF) converted
// to UTF-8.
std::string IniFileText(std::string_view bytes);

} // namespace vcl
