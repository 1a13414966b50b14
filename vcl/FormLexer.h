// The tokens of a text form file: identifiers (dotted ones too), integers,
// floats, strings with their pieces decoded, binary data and symbols, each
// with its offsets in the text; and the file's line rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FormFiles.h"

namespace vcl::formfile {

// The length of the line break at `pos` (CR LF, LF or a lone CR), or 0.
std::size_t LineBreakAt(std::string_view text, std::size_t pos);
// The file's own line break, used for every line the writer adds: the
// first one in the file, or the IDE's CR LF for a file of one line.
std::string FileLineBreak(std::string_view text);
// Where the form begins: after a UTF-8 byte order mark, if there is one.
std::size_t BodyBegin(std::string_view text);

enum class TTokenKind { Eof, Ident, Integer, Float, String, Binary, Symbol };

struct TToken {
    TTokenKind Kind = TTokenKind::Eof;
    std::size_t Begin = 0;
    std::size_t End = 0;
    std::size_t LineStart = 0;
    bool FirstOnLine = false;
    char Symbol = 0;
    std::string Text; // identifier; decoded string
    bool RawNonAscii = false; // a string with bytes above 127 in its quotes
    bool NonAsciiCode = false; // a string with a #n code above 127
    std::int64_t Int = 0;
    double Float = 0;
    char FloatSuffix = 0; // the float's type letter as written (s, c, d, f), or 0
};

// Keywords are ASCII words of the format, not names: compared ignoring ASCII case.
bool IsKeyword(const TToken& tok, std::string_view word);
bool IsObjectKeyword(const TToken& tok);
// Reserved words of the platform's language, which no name or value can be.
bool IsReservedWord(const TToken& tok);

// Reads `text` token by token; errors are EFormFileError at the line and
// column of the offending byte. `text` and `fileName` must outlive it.
class TFormLexer {
public:
    TFormLexer(std::string_view text, const std::string& fileName);
    // Quoted runs of strings are read as text of this code page, in UTF-8.
    void SetCodePage(int codePage) { FCodePage = codePage; }

    // EFormFileError at the first line longer than MaxFormLineLength.
    void CheckLineLengths() const;
    // Moves to the next token.
    void Next();
    // Moves to the first token at or after `offset`, which a completed read
    // found between tokens.
    void Seek(std::size_t offset);
    // Where the lexer stands, to come back to after reading ahead.
    struct TMark {
        std::size_t Pos;
        std::size_t LineStart;
        bool NewLine;
        TToken Tok;
        std::size_t PrevEnd;
    };
    TMark Mark() const { return { FPos, FLineStart, FNewLine, FTok, FPrevEnd }; }
    void Return(const TMark& mark);
    TToken& Token() { return FTok; }
    const TToken& Token() const { return FTok; }
    // The end of the token before the current one.
    std::size_t PrevEnd() const { return FPrevEnd; }
    bool IsSymbol(char symbol) const { return FTok.Kind == TTokenKind::Symbol && FTok.Symbol == symbol; }
    // Passes `symbol`; EFormFileError "WHAT expected" at any other token.
    void Expect(char symbol, const char* what);
    // The spaces before `tok` when it starts its line, else empty.
    std::string HeaderIndent(const TToken& tok) const;

    // The error at `offset`, located by line and column.
    EFormFileError ErrorAt(std::size_t offset, const std::string& text) const;
    [[noreturn]] void Fail(std::size_t offset, const std::string& text) const { throw ErrorAt(offset, text); }

private:
    void SkipBlanks();
    void LexIdent();
    void LexString();
    void LexQuoted(std::size_t pieceBegin);
    std::uint32_t LexCharCode(std::size_t at);
    void LexCharacter(std::size_t pieceBegin);
    void LexNumber();
    std::size_t LexHexNumber(std::size_t begin, std::size_t digits, bool negative);
    std::size_t LexDecimalNumber(std::size_t begin, std::size_t digits, bool& isFloat);
    void LexBinary();

    std::string_view FText;
    const std::string& FFileName;
    std::size_t FPos;
    std::size_t FLineStart;
    bool FNewLine = true;
    TToken FTok;
    std::size_t FPrevEnd = 0;
    int FCodePage = 0; // 0: the bytes as they are
};

} // namespace vcl::formfile
