// Text to binary: the text grammar, each value written as the platform's
// streaming writes it.
#include <cmath>
#include <string>

#include "CodePages.h"
#include "FormBinary.h"
#include "FormBinaryWriter.h"
#include "FormConvert.h"
#include "FormLexer.h"
#include "IniText.h"

namespace vcl {

namespace {

using namespace formfile;

// Writes the binary form straight from the tokens, with no tree in between. A Convert method for a
// part of the grammar starts on the part's first token, appends its bytes to FOut and leaves the
// lexer on the token after it. Lists of unknown length are closed by a zero byte instead of being
// counted. An instance converts one text, since Convert gives FOut away.
class TTextToBinary {
public:
    TTextToBinary(std::string_view text, const std::string& fileName, std::optional<int> codePage)
        : FText(text)
        , FLex(text, fileName)
        , FCodePage(codePage)
        , FUtf8Marked(BodyBegin(text) > 0)
    {
        // The UTF-8 mark outranks a given code page for reading quoted bytes; FCodePage keeps the
        // page all the same, for EncodeBinaryString.
        if (codePage && !FUtf8Marked)
            FLex.SetCodePage(*codePage);
    }

    std::string Convert();

private:
    const TToken& Tok() const { return FLex.Token(); }
    void EnterLevel(std::size_t offset);
    std::string Short(const TToken& tok);
    void ConvertObject();
    void ConvertHeader();
    void ConvertProperties();
    void ConvertValue();
    void ConvertString();
    std::string EncodeString(const std::string& value, bool rawNonAscii, bool nonAsciiCode, std::size_t at);
    void ConvertFloat();
    void ConvertIdent();
    void ConvertSet();
    void ConvertList();
    void ConvertBinary();
    void ConvertCollection();

    std::string_view FText;
    TFormLexer FLex;
    // Empty when nobody named a code page, which EncodeString treats differently from a named one.
    std::optional<int> FCodePage;
    bool FUtf8Marked; // the file starts with the UTF-8 mark: its raw bytes are UTF-8
    std::string FOut;
    // Objects, lists and collection items now open; whoever calls EnterLevel counts back down
    // itself.
    int FDepth = 0;
};

std::string TTextToBinary::Convert()
{
    FLex.CheckLineLengths();
    FLex.Next();
    if (!IsObjectKeyword(Tok()))
        FLex.Fail(Tok().Begin, "'object', 'inherited' or 'inline' expected");
    // The signature stands once, before the root object; nested objects have none.
    FOut = std::string(BinaryFormSignature);
    ConvertObject();
    if (Tok().Kind != TTokenKind::Eof)
        FLex.Fail(Tok().Begin, "end of file expected");
    return std::move(FOut);
}

void TTextToBinary::EnterLevel(std::size_t offset)
{
    // Counts first, then tests: MaxFormNesting levels pass and the next one fails. The count is
    // not restored on failure, as the exception ends the conversion.
    if (++FDepth > MaxFormNesting)
        FLex.Fail(offset, "nested deeper than " + std::to_string(MaxFormNesting) + " levels");
}

// A name as a length byte and its bytes.
std::string TTextToBinary::Short(const TToken& tok)
{
    // The length has to fit its one byte. "Left" becomes 4 and four letters; an empty token
    // becomes a single zero byte.
    if (tok.Text.size() > 255)
        FLex.Fail(tok.Begin, "name longer than 255 bytes");
    return char(tok.Text.size()) + tok.Text;
}

// Header, properties with their closing zero, children, closing zero. An object with neither
// properties nor children therefore ends in two zero bytes.
void TTextToBinary::ConvertObject()
{
    EnterLevel(Tok().Begin);
    ConvertHeader();
    ConvertProperties();
    while (IsObjectKeyword(Tok()))
        ConvertObject();
    if (!IsKeyword(Tok(), "end"))
        FLex.Fail(Tok().Begin, "'end' expected");
    FLex.Next();
    FOut += '\0';
    --FDepth;
}

void TTextToBinary::ConvertHeader()
{
    std::uint8_t flags = IsKeyword(Tok(), "inherited") ? BinaryFlagInherited
        : IsKeyword(Tok(), "inline")                   ? BinaryFlagInline
                                                       : 0;
    FLex.Next();
    if (Tok().Kind != TTokenKind::Ident || IsReservedWord(Tok()))
        FLex.Fail(Tok().Begin, "component name or class name expected");
    // Stays empty unless a ':' follows, so "inherited TForm1" is written with a zero length byte
    // for its name.
    TToken name;
    TToken cls = Tok();
    FLex.Next();
    if (FLex.IsSymbol(':')) {
        if (cls.Text.find('.') != std::string::npos)
            FLex.Fail(cls.Begin, "invalid component name '" + cls.Text + "'");
        FLex.Next();
        if (Tok().Kind != TTokenKind::Ident || IsReservedWord(Tok()))
            FLex.Fail(Tok().Begin, "class name expected");
        name = cls;
        cls = Tok();
        FLex.Next();
    }
    // Held back because the orders differ: the text gives the position after the class, the binary
    // form right after the prefix byte and before the class.
    std::string childPos;
    if (FLex.IsSymbol('[')) {
        FLex.Next();
        if (Tok().Kind != TTokenKind::Integer)
            FLex.Fail(Tok().Begin, "integer expected");
        // Tells a reader of the prefix that an integer follows it.
        flags |= BinaryFlagChildPos;
        childPos = EncodeBinaryInteger(Tok().Int);
        FLex.Next();
        FLex.Expect(']', "']'");
    }
    // A class name's length byte of 0xF0 or more would read as the prefix:
    // such a name gets one, without flags.
    if (flags || cls.Text.size() >= BinaryPrefixMask)
        FOut += char(BinaryPrefixMask | flags) + childPos;
    // The class comes first, the reverse of the text: "object Ok: TButton" gives 7, "TButton", 2,
    // "Ok".
    FOut += Short(cls) + Short(name);
}

// Used for objects and collection items alike.
void TTextToBinary::ConvertProperties()
{
    while (Tok().Kind == TTokenKind::Ident && !IsObjectKeyword(Tok()) && !IsKeyword(Tok(), "end")) {
        // A dotted path such as "Font.Name" is one token and is written as one name.
        FOut += Short(Tok());
        FLex.Next();
        FLex.Expect('=', "'='");
        ConvertValue();
    }
    // A property name has at least one byte, so a zero length can only mean the end of the
    // properties.
    FOut += '\0';
}

// Property values and list elements both come through here, so a list may hold whatever a property
// may. A symbol that opens no set, list or collection drops to the common error.
void TTextToBinary::ConvertValue()
{
    switch (Tok().Kind) {
    case TTokenKind::String:
        ConvertString();
        return;
    case TTokenKind::Integer:
        FOut += EncodeBinaryInteger(Tok().Int);
        FLex.Next();
        return;
    case TTokenKind::Float:
        ConvertFloat();
        return;
    case TTokenKind::Ident:
        ConvertIdent();
        return;
    case TTokenKind::Binary:
        ConvertBinary();
        return;
    case TTokenKind::Symbol:
        if (FLex.IsSymbol('['))
            return ConvertSet();
        if (FLex.IsSymbol('('))
            return ConvertList();
        if (FLex.IsSymbol('<'))
            return ConvertCollection();
        break;
    case TTokenKind::Eof:
        break;
    }
    FLex.Fail(Tok().Begin, "value expected");
}

void TTextToBinary::ConvertString()
{
    // Encoding happens after the lexer has passed all the pieces, so the place for its errors is
    // kept now.
    const std::size_t begin = Tok().Begin;
    bool rawNonAscii = Tok().RawNonAscii;
    bool nonAsciiCode = Tok().NonAsciiCode;
    std::string value = std::move(FLex.Token().Text);
    FLex.Next();
    while (FLex.IsSymbol('+')) {
        FLex.Next();
        if (Tok().Kind != TTokenKind::String)
            FLex.Fail(Tok().Begin, "string expected after '+'");
        if (value.size() + Tok().Text.size() > MaxFormStringLength)
            FLex.Fail(Tok().Begin, "string longer than " + std::to_string(MaxFormStringLength) + " bytes");
        value += Tok().Text;
        // The flags gather over all the pieces, because the joined string is encoded as a whole:
        // one raw byte in any piece decides for all of it.
        rawNonAscii = rawNonAscii || Tok().RawNonAscii;
        nonAsciiCode = nonAsciiCode || Tok().NonAsciiCode;
        FLex.Next();
    }
    FOut += EncodeString(value, rawNonAscii, nonAsciiCode, begin);
}

// Raw bytes in quotes are text of the form's code page, UTF-8 in a file
// marked as UTF-8, and otherwise bytes of a code page nobody named: only a
// byte string holds those as they are, and none together with characters
// of #n codes above 127.
std::string TTextToBinary::EncodeString(
    const std::string& value, bool rawNonAscii, bool nonAsciiCode, std::size_t at)
{
    // In a marked file the lexer was given no code page, so this is where the raw bytes are
    // checked to be UTF-8.
    if (rawNonAscii && FUtf8Marked && !IsUtf8Text(value))
        FLex.Fail(at, "bytes that are not UTF-8 in a file marked as UTF-8");
    // A string with #n codes but no raw bytes does not come in here, even when no code page is
    // known.
    if (rawNonAscii && !FUtf8Marked && !FCodePage) {
        if (nonAsciiCode)
            FLex.Fail(at,
                "raw bytes of a code page and #n codes above 127 in one string: it converts only in its code "
                "page");
        return EncodeByteString(value);
    }
    // ECodePageError is turned into an error of the form file, located at the first piece of the
    // string.
    try {
        return EncodeBinaryString(value, FCodePage);
    } catch (const ECodePageError& e) {
        FLex.Fail(at, e.Message());
    }
}

// The type letter picks the tag: single, currency, date; none is extended.
void TTextToBinary::ConvertFloat()
{
    const double value = Tok().Float;
    switch (Tok().FloatSuffix) {
    // The bound lies halfway between the largest single, 0x1.fffffep+127, and the next step up,
    // 0x1p+128. A value exactly on it would round up to infinity, hence the strict comparison.
    // Written as a negation, the test refuses a NaN too.
    case 's':
    case 'S':
        // What rounds to the largest single or less.
        if (!(std::fabs(value) < 0x1.ffffffp+127))
            FLex.Fail(Tok().Begin, "float out of the range of a single");
        FOut += EncodeBinaryFloat(value, TBinaryTag::Single);
        break;
    case 'c':
    case 'C':
        // A currency is held in ten-thousandths, so the scaled value is what must stay below the
        // limit: 1.5c is tested as 15000.
        if (!(std::fabs(value) * 10000 < MaxExactCurrency))
            FLex.Fail(Tok().Begin, "float out of the range of a currency");
        FOut += EncodeBinaryFloat(value, TBinaryTag::Currency);
        break;
    case 'd':
    case 'D':
        FOut += EncodeBinaryFloat(value, TBinaryTag::Date);
        break;
    // Takes a float with no letter and also one with the letter f.
    default:
        FOut += EncodeBinaryFloat(value, TBinaryTag::Extended);
        break;
    }
    FLex.Next();
}

void TTextToBinary::ConvertIdent()
{
    if (IsReservedWord(Tok()))
        FLex.Fail(Tok().Begin, "value expected");
    // These three words are a tag byte alone, in whatever case they are written; another
    // identifier is a tag followed by its name.
    if (IsKeyword(Tok(), "false"))
        FOut += char(TBinaryTag::False);
    else if (IsKeyword(Tok(), "true"))
        FOut += char(TBinaryTag::True);
    else if (IsKeyword(Tok(), "nil"))
        FOut += char(TBinaryTag::Nil);
    else
        FOut += char(TBinaryTag::Ident) + Short(Tok());
    FLex.Next();
}

void TTextToBinary::ConvertSet()
{
    FOut += char(TBinaryTag::Set);
    FLex.Next();
    // The set is written without a count, so `first` remembers whether a comma is due.
    for (bool first = true; !FLex.IsSymbol(']'); first = false) {
        if (!first)
            FLex.Expect(',', "',' or ']'");
        // Integers are refused, since an element is stored as a bare name without a tag that could
        // say otherwise.
        if (Tok().Kind != TTokenKind::Ident || IsReservedWord(Tok()))
            FLex.Fail(Tok().Begin, "set element expected");
        FOut += Short(Tok());
        FLex.Next();
    }
    FLex.Next();
    FOut += '\0';
}

void TTextToBinary::ConvertList()
{
    EnterLevel(Tok().Begin);
    FOut += char(TBinaryTag::List);
    FLex.Next();
    while (!FLex.IsSymbol(')')) {
        // Stops at the end of the file or a reserved word to report the missing bracket, where
        // ConvertValue would say "value expected".
        if (Tok().Kind == TTokenKind::Eof || IsReservedWord(Tok()))
            FLex.Fail(Tok().Begin, "')' expected");
        ConvertValue();
    }
    FLex.Next();
    // Elements start with a tag of their own, and this zero stands where the next tag would be:
    // "()" is the list tag and one zero byte.
    FOut += '\0';
    --FDepth;
}

void TTextToBinary::ConvertBinary()
{
    std::string bytes;
    int high = -1;
    // The digits come from the file's text, not from the token; the bounds leave out the brace at
    // either end.
    for (std::size_t i = Tok().Begin + 1; i + 1 < Tok().End; ++i) {
        char c = FText[i];
        int digit = c >= '0' && c <= '9' ? c - '0'
            : c >= 'A' && c <= 'F'       ? c - 'A' + 10
            : c >= 'a' && c <= 'f'       ? c - 'a' + 10
                                         : -1;
        // Blanks and line breaks may fall anywhere, even between the two digits of a byte, because
        // `high` outlasts them.
        if (digit < 0)
            continue;
        // -1 means that no digit is waiting, as 0 is a digit itself. "41" gives 4 * 16 + 1 = 65,
        // the letter A.
        if (high < 0) {
            high = digit;
        } else {
            bytes += char(high * 16 + digit);
            high = -1;
        }
    }
    FOut += EncodeBinaryData(bytes);
    FLex.Next();
}

void TTextToBinary::ConvertCollection()
{
    FOut += char(TBinaryTag::Collection);
    FLex.Next();
    while (IsKeyword(Tok(), "item")) {
        // An item counts as a level because its properties can hold further collections.
        EnterLevel(Tok().Begin);
        FLex.Next();
        // An item opens with the list tag and is closed by the zero that ends its properties. A
        // zero in place of that tag ends the collection, so "<>" is the collection tag and one
        // zero byte.
        FOut += char(TBinaryTag::List);
        ConvertProperties();
        if (!IsKeyword(Tok(), "end"))
            FLex.Fail(Tok().Begin, "'end' expected");
        FLex.Next();
        --FDepth;
    }
    if (!FLex.IsSymbol('>'))
        FLex.Fail(Tok().Begin, "'item' or '>' expected");
    FLex.Next();
    FOut += '\0';
}

} // namespace

// A new converter for each call; `text` and `fileName` need to live only until it returns.
std::string FormTextToBinary(std::string_view text, const std::string& fileName, std::optional<int> codePage)
{
    return TTextToBinary(text, fileName, codePage).Convert();
}

} // namespace vcl
