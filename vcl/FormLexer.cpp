/*
 * Cuts the text of a form into tokens, one for each call of Next. Next skips blanks, notes where
 * the token stands and picks a Lex method by its first character; that method fills FTok and moves
 * FPos past the token, or fails with a position. Offsets count from the start of the whole text,
 * even when a BOM is skipped. Line numbers are not tracked but counted when an error is made,
 * which lets Seek and Return jump freely. CheckLineLengths is a separate pass that no method here
 * calls; the bound on a string token's length holds once it has passed.
 */
#include "FormLexer.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <system_error>

#include "CodePages.h"
#include "FormFiles.h"

namespace vcl::formfile {

namespace {

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

bool IsHighSurrogate(std::uint32_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}

bool IsLowSurrogate(std::uint32_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Bytes from 0x80 up count as letters, so a name in UTF-8 or an ANSI code page stays one
// identifier. The parameter has to be unsigned: a signed char would fail that comparison.
bool IsIdentStart(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}

bool IsIdentChar(unsigned char c)
{
    return IsIdentStart(c) || (c >= '0' && c <= '9');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsSymbolChar(char c)
{
    switch (c) {
    case '=':
    case ':':
    case '[':
    case ']':
    case '(':
    case ')':
    case ',':
    case '<':
    case '>':
    case '+':
        return true;
    default:
        return false;
    }
}

// Returns -1 for anything but a hexadecimal digit, which callers use as their test for the end of
// the digits.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

// Returns the length of the break at `pos`, or 0 when there is none or the text has ended. CR LF
// is one break of 2 bytes, but asked at its LF this returns 1, so a caller counting lines must
// advance by the whole length.
std::size_t LineBreakAt(std::string_view text, std::size_t pos)
{
    if (pos >= text.size())
        return 0;
    if (text[pos] == '\n')
        return 1;
    if (text[pos] == '\r')
        return pos + 1 < text.size() && text[pos + 1] == '\n' ? 2 : 1;
    return 0;
}

std::string FileLineBreak(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i)
        if (std::size_t n = LineBreakAt(text, i))
            return std::string(text.substr(i, n));
    return "\r\n";
}

std::size_t BodyBegin(std::string_view text)
{
    return text.substr(0, Utf8Bom.size()) == Utf8Bom ? Utf8Bom.size() : 0;
}

// Only the token is folded to lower case, so `word` must be given in lower case. Quoted text does
// not match, because its token is not an Ident.
bool IsKeyword(const TToken& tok, std::string_view word)
{
    if (tok.Kind != TTokenKind::Ident || tok.Text.size() != word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        char c = tok.Text[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != word[i])
            return false;
    }
    return true;
}

bool IsObjectKeyword(const TToken& tok)
{
    return IsKeyword(tok, "object") || IsKeyword(tok, "inherited") || IsKeyword(tok, "inline");
}

// `inline` is missing here although IsObjectKeyword accepts it, so a token can open an object
// without being reserved.
bool IsReservedWord(const TToken& tok)
{
    return IsKeyword(tok, "object") || IsKeyword(tok, "inherited") || IsKeyword(tok, "end");
}

TFormLexer::TFormLexer(std::string_view text, const std::string& fileName)
    : FText(text)
    , FFileName(fileName)
    , FPos(BodyBegin(text))
    , FLineStart(FPos)
{
}

EFormFileError TFormLexer::ErrorAt(std::size_t offset, const std::string& text) const
{
    std::size_t begin = BodyBegin(FText);
    int line = 1;
    std::size_t lineStart = begin;
    for (std::size_t i = begin; i < offset;) {
        if (std::size_t n = LineBreakAt(FText, i)) {
            i += n;
            ++line;
            lineStart = i;
        } else {
            ++i;
        }
    }
    return EFormFileError(FFileName, line, int(offset - lineStart) + 1, text);
}

void TFormLexer::CheckLineLengths() const
{
    // Each line is found with two searches: for the next LF, which is kept
    // while it lies ahead (a file of lone CRs is searched through once), and
    // for a CR before it.
    const char* const text = FText.data();
    std::size_t lineFeed = 0;
    bool lineFeedFound = false;
    for (std::size_t lineStart = BodyBegin(FText);;) {
        // An LF already found serves all the lone-CR lines before it. With no LF left, lineFeed is
        // the text's size, which lineStart cannot exceed, so the search is not repeated.
        if (!lineFeedFound || lineFeed < lineStart) {
            lineFeedFound = true;
            const void* found = std::memchr(text + lineStart, '\n', FText.size() - lineStart);
            lineFeed = found ? std::size_t(static_cast<const char*>(found) - text) : FText.size();
        }
        const void* cr = std::memchr(text + lineStart, '\r', lineFeed - lineStart);
        const std::size_t lineEnd = cr ? std::size_t(static_cast<const char*>(cr) - text) : lineFeed;
        // A line of exactly MaxFormLineLength bytes passes; the error points at the first byte
        // beyond the limit.
        if (lineEnd - lineStart > MaxFormLineLength)
            Fail(lineStart + MaxFormLineLength,
                "line longer than " + std::to_string(MaxFormLineLength) + " bytes");
        if (lineEnd == FText.size())
            return;
        lineStart = lineEnd + LineBreakAt(FText, lineEnd);
    }
}

void TFormLexer::SkipBlanks()
{
    for (; FPos < FText.size(); ++FPos) {
        const char c = FText[FPos];
        if (c == ' ' || c == '\t')
            continue;
        if (c != '\r' && c != '\n')
            return;
        // Stops on the last byte of the break, since the loop's own increment takes the final
        // step. For CR LF at 10, FPos becomes 11 and the line starts at 12.
        FPos += LineBreakAt(FText, FPos) - 1;
        FLineStart = FPos + 1;
        FNewLine = true;
    }
}

void TFormLexer::Next()
{
    // Must be saved before FTok is reset, or the end of the previous token is lost.
    FPrevEnd = FTok.End;
    SkipBlanks();
    // The token's text keeps its buffer from token to token.
    std::string text = std::move(FTok.Text);
    text.clear();
    // The reset clears the flags and values that the Lex methods set only in some cases, such as
    // RawNonAscii and FloatSuffix, so none carries over from the token before.
    FTok = TToken {};
    FTok.Text = std::move(text);
    FTok.Begin = FPos;
    FTok.LineStart = FLineStart;
    FTok.FirstOnLine = FNewLine;
    FNewLine = false;
    // FPos does not move at the end, so further calls keep giving Eof.
    if (FPos >= FText.size()) {
        FTok.Kind = TTokenKind::Eof;
        FTok.End = FPos;
        return;
    }
    unsigned char c = FText[FPos];
    if (IsIdentStart(c)) {
        LexIdent();
    } else if (c == '\'' || c == '#') {
        // A minus sign starts a number only with a digit or `$` right behind it; otherwise it is
        // an unexpected character. A plus sign is a symbol, so "+5" becomes two tokens.
        LexString();
    } else if (IsDigit(c) || c == '$'
        || (c == '-' && FPos + 1 < FText.size() && (IsDigit(FText[FPos + 1]) || FText[FPos + 1] == '$'))) {
        LexNumber();
    } else if (c == '{') {
        LexBinary();
    } else if (IsSymbolChar(char(c))) {
        FTok.Kind = TTokenKind::Symbol;
        FTok.Symbol = char(c);
        FPos = FTok.End = FPos + 1;
    } else {
        Fail(FPos, "unexpected character");
    }
}

// FLineStart is not updated for the new place. Clearing FNewLine makes up for that: unless a line
// break is skipped on the way, the token is not marked first on its line, and HeaderIndent then
// ignores its LineStart.
void TFormLexer::Seek(std::size_t offset)
{
    FPos = offset;
    FNewLine = false;
    Next();
}

// Puts back the current token together with the position, so nothing is lexed again. Any state
// added to the lexer that Next depends on has to be in the mark too.
void TFormLexer::Return(const TMark& mark)
{
    FPos = mark.Pos;
    FLineStart = mark.LineStart;
    FNewLine = mark.NewLine;
    FTok = mark.Tok;
    FPrevEnd = mark.PrevEnd;
}

void TFormLexer::LexIdent()
{
    std::size_t end = FPos + 1;
    while (end < FText.size()) {
        // A dot is taken only when a name follows, in one step with that name's first character:
        // "Font.Charset" is one token, while "A.1" stops before the dot.
        if (IsIdentChar(FText[end]))
            ++end;
        else if (FText[end] == '.' && end + 1 < FText.size() && IsIdentStart(FText[end + 1]))
            end += 2;
        else
            break;
    }
    FTok.Kind = TTokenKind::Ident;
    FTok.Text.assign(FText.substr(FPos, end - FPos));
    FPos = FTok.End = end;
}

// Pieces that touch form one token: 'a'#13'b' gives a, CR, b. A blank ends the token, and joining
// across `+` is left to the caller.
void TFormLexer::LexString()
{
    FTok.Kind = TTokenKind::String;
    // One token lies on one line, so MaxFormLineLength bounds it; the
    // string limit applies where pieces are joined.
    while (FPos < FText.size() && (FText[FPos] == '\'' || FText[FPos] == '#')) {
        if (FText[FPos] == '\'')
            LexQuoted(FPos);
        else
            LexCharacter(FPos);
    }
    FTok.End = FPos;
}

void TFormLexer::LexQuoted(std::size_t pieceBegin)
{
    // Marks where this piece starts in the token's text. Earlier pieces may already be UTF-8 and
    // must not be converted again.
    const std::size_t runBegin = FTok.Text.size();
    for (++FPos;;) {
        std::size_t stop = FPos;
        while (stop < FText.size() && FText[stop] != '\'' && FText[stop] != '\r' && FText[stop] != '\n')
            ++stop;
        FTok.Text.append(FText.substr(FPos, stop - FPos));
        FPos = stop;
        if (FPos >= FText.size() || FText[FPos] != '\'')
            Fail(pieceBegin, "unterminated string");
        // Two quotes stand for one and the piece goes on, so 'it''s' gives it's.
        if (FPos + 1 < FText.size() && FText[FPos + 1] == '\'') {
            FTok.Text += '\'';
            FPos += 2;
            continue;
        }
        ++FPos;
        break;
    }
    const std::string_view run = std::string_view(FTok.Text).substr(runBegin);
    const bool ascii
        = std::all_of(run.begin(), run.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // Gathered over all the pieces of the token, so one raw byte above ASCII in any of them sets
    // it.
    FTok.RawNonAscii = FTok.RawNonAscii || !ascii;
    if (FCodePage == 0 || ascii)
        return;
    try {
        // `run` is a view into FTok.Text, so the conversion has to finish in its own string before
        // that text is cut back and refilled.
        std::string text = CodePageToUtf8(run, FCodePage);
        FTok.Text.resize(runBegin);
        FTok.Text += text;
    } catch (const ECodePageError& e) {
        Fail(pieceBegin, e.Message());
    }
}

std::uint32_t TFormLexer::LexCharCode(std::size_t at)
{
    ++FPos;
    bool hex = FPos < FText.size() && FText[FPos] == '$';
    if (hex)
        ++FPos;
    std::size_t digits = 0;
    std::uint32_t code = 0;
    for (; FPos < FText.size(); ++FPos, ++digits) {
        int d = hex ? HexDigit(FText[FPos]) : (IsDigit(FText[FPos]) ? FText[FPos] - '0' : -1);
        if (d < 0)
            break;
        // Capping at 0x110000 keeps a long row of digits from overflowing; a capped code stays
        // above 0xFFFF and is refused below.
        code = std::min<std::uint32_t>(code * (hex ? 16 : 10) + d, 0x110000);
    }
    if (digits == 0)
        Fail(at, "character code expected after '#'");
    if (code > 0xFFFF)
        Fail(at, "character code out of range");
    return code;
}

// A #n code: a UTF-16 code unit, a surrogate pair joined from two codes.
void TFormLexer::LexCharacter(std::size_t pieceBegin)
{
    std::uint32_t code = LexCharCode(pieceBegin);
    FTok.NonAsciiCode = FTok.NonAsciiCode || code >= 0x80;
    if (IsHighSurrogate(code)) {
        // The low half has to follow at once as another code. #55357#56832 is D83D and DE00, which
        // join to 0x10000 + 0xF400 + 0x200 = 0x1F600.
        std::size_t lowBegin = FPos;
        if (FPos >= FText.size() || FText[FPos] != '#')
            Fail(pieceBegin, "unpaired surrogate #" + std::to_string(code));
        std::uint32_t low = LexCharCode(lowBegin);
        if (!IsLowSurrogate(low))
            Fail(pieceBegin, "unpaired surrogate #" + std::to_string(code));
        AppendUtf8(FTok.Text, 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00));
    } else if (IsLowSurrogate(code)) {
        Fail(pieceBegin, "unpaired surrogate #" + std::to_string(code));
    } else {
        AppendUtf8(FTok.Text, code);
    }
}

void TFormLexer::LexNumber()
{
    std::size_t begin = FPos;
    bool negative = FText[FPos] == '-';
    std::size_t p = negative ? FPos + 1 : FPos;
    bool isFloat = false;
    std::size_t end
        = FText[p] == '$' ? LexHexNumber(begin, p + 1, negative) : LexDecimalNumber(begin, p, isFloat);
    // A number may not run into a letter, digit or dot: "12ab" and "1.5.2" are refused whole
    // instead of being split into two tokens. A float's suffix letter is already inside `end`
    // here.
    if (end < FText.size() && (IsIdentChar(FText[end]) || FText[end] == '.'))
        Fail(begin, "invalid number");
    FTok.Kind = isFloat ? TTokenKind::Float : TTokenKind::Integer;
    FPos = FTok.End = end;
}

// Returns the end of the number whose hexadecimal digits start at `digits`.
std::size_t TFormLexer::LexHexNumber(std::size_t begin, std::size_t digits, bool negative)
{
    std::size_t end = digits;
    while (end < FText.size() && HexDigit(FText[end]) >= 0)
        ++end;
    // Parsed as unsigned so that all 64 bits can be given: sixteen F digits are in range and
    // become -1 in Int. $FFFFFFFF stays 4294967295 here and is -1 only when cut to 32 bits.
    std::uint64_t value = 0;
    auto [last, ec] = std::from_chars(FText.data() + digits, FText.data() + end, value, 16);
    if (ec == std::errc::result_out_of_range)
        Fail(begin, "integer out of range");
    if (end == digits || ec != std::errc() || last != FText.data() + end)
        Fail(begin, "invalid number");
    // Hexadecimal is a bit pattern: $FFFFFFFF is -1 in 32 bits, as the platform reads it.
    FTok.Int = negative ? -std::int64_t(value) : std::int64_t(value);
    return end;
}

// Returns the end of the number whose digits start at `digits`.
std::size_t TFormLexer::LexDecimalNumber(std::size_t begin, std::size_t digits, bool& isFloat)
{
    std::size_t end = digits;
    while (end < FText.size() && IsDigit(FText[end]))
        ++end;
    // The point belongs to the number only with a digit after it. For "1." the dot is left over,
    // and LexNumber refuses the number.
    if (end + 1 < FText.size() && FText[end] == '.' && IsDigit(FText[end + 1])) {
        isFloat = true;
        end += 1;
        while (end < FText.size() && IsDigit(FText[end]))
            ++end;
    }
    if (end < FText.size() && (FText[end] == 'e' || FText[end] == 'E')) {
        std::size_t e = end + 1;
        if (e < FText.size() && (FText[e] == '+' || FText[e] == '-'))
            ++e;
        // An exponent without digits is not taken, so "1e" fails in LexNumber at the letter. "2E3"
        // is a float even without a point.
        if (e < FText.size() && IsDigit(FText[e])) {
            isFloat = true;
            end = e;
            while (end < FText.size() && IsDigit(FText[end]))
                ++end;
        }
    }
    // Parsing from `begin` includes the sign, so the lowest 64-bit integer is accepted although
    // its digits alone would be out of range.
    const char* first = FText.data() + begin;
    const char* last = FText.data() + end;
    if (isFloat) {
        auto [stop, ec] = std::from_chars(first, last, FTok.Float);
        if (ec != std::errc() || stop != last)
            Fail(begin, "invalid number");
        // The platform marks a float's type with one letter: single, currency, date, float.
        if (end < FText.size() && std::string_view("sScCdDfF").find(FText[end]) != std::string_view::npos)
            FTok.FloatSuffix = FText[end++];
        return end;
    }
    auto [stop, ec] = std::from_chars(first, last, FTok.Int);
    if (ec == std::errc::result_out_of_range)
        Fail(begin, "integer out of range");
    if (ec != std::errc() || stop != last)
        Fail(begin, "invalid number");
    return end;
}

// Checks the data and counts its digits without decoding or storing them; the token's Begin and
// End, braces included, tell where they stand. Empty braces pass with 0 digits.
void TFormLexer::LexBinary()
{
    std::size_t begin = FPos;
    std::size_t digits = 0;
    for (++FPos;; ++FPos) {
        if (FPos >= FText.size())
            Fail(begin, "unterminated binary data");
        char c = FText[FPos];
        if (c == '}')
            break;
        if (HexDigit(c) >= 0)
            ++digits;
        else if (c != ' ' && c != '\t' && !LineBreakAt(FText, FPos))
            Fail(FPos, "hexadecimal digit expected");
    }
    // Two digits make a byte: {0A0B0C} has 6 digits for 3 bytes.
    if (digits % 2 != 0)
        Fail(begin, "odd number of hexadecimal digits");
    ++FPos;
    FTok.Kind = TTokenKind::Binary;
    FTok.End = FPos;
}

void TFormLexer::Expect(char symbol, const char* what)
{
    // On a mismatch the error points at the token found instead; on a match the symbol is consumed
    // and the next token is current.
    if (!IsSymbol(symbol))
        Fail(FTok.Begin, std::string(what) + " expected");
    Next();
}

std::string TFormLexer::HeaderIndent(const TToken& tok) const
{
    // Before a token that is first on its line there are only blanks, so this copies the indent as
    // written, tabs included. A token further along its line gives an empty indent.
    return tok.FirstOnLine ? std::string(FText.substr(tok.LineStart, tok.Begin - tok.LineStart))
                           : std::string();
}

} // namespace vcl::formfile
