// Binary to text: the binary grammar, each value written as the IDE writes
// it, two spaces a level and CR LF line ends.
#include <charconv>
#include <cmath>
#include <string>

#include "FormBinary.h"
#include "FormConvert.h"
#include "FormLexer.h"
#include "FormWriter.h"
#include "IniText.h"

namespace vcl {

namespace {

using namespace formfile;

constexpr const char* LineBreak = "\r\n";
// Bytes of binary data per line, as the IDE writes them.
constexpr std::size_t BinaryBytesPerLine = 32;

// A finite float as the reader reads a float back: with a decimal point or
// an exponent, so that it does not read as an integer.
std::string FloatText(double value)
{
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, end);
    if (text.find_first_of(".e") == std::string::npos)
        text += ".0";
    return text;
}

// What the text format can hold as a name: letters, digits, '_' and bytes
// of UTF-8, not starting with a digit.
bool IsTextNamePart(std::string_view part)
{
    if (part.empty() || (part.front() >= '0' && part.front() <= '9'))
        return false;
    for (char c : part) {
        auto u = std::uint8_t(c);
        bool letter = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' || u >= 0x80;
        if (!letter && !(u >= '0' && u <= '9'))
            return false;
    }
    return true;
}

TToken IdentToken(std::string name)
{
    TToken tok;
    tok.Kind = TTokenKind::Ident;
    tok.Text = std::move(name);
    return tok;
}

// A name, or with `dotted` a path of names with dots between them.
bool IsTextName(std::string_view name, bool dotted)
{
    for (std::size_t begin = 0;;) {
        const std::size_t dot = dotted ? name.find('.', begin) : std::string_view::npos;
        if (!IsTextNamePart(name.substr(begin, dot - begin)))
            return false;
        if (dot == std::string_view::npos)
            return true;
        begin = dot + 1;
    }
}

class TBinaryToText {
public:
    TBinaryToText(std::string_view data, const std::string& fileName, std::optional<int> codePage)
        : FFileName(fileName)
        , FIn(data, fileName)
        , FCodePage(codePage.value_or(0))
    {
    }

    std::string Convert();

private:
    void EnterLevel(std::size_t offset);
    void ConvertObject(const std::string& indent);
    void ConvertHeader(const std::string& indent);
    void ConvertProperties(const std::string& indent);
    std::string Value(const std::string& indent);
    std::string TaggedValue(TBinaryTag tag, std::size_t at, const std::string& indent);
    std::string Number(TBinaryTag tag, std::size_t at);
    std::string Text(TBinaryTag tag, std::size_t at, const std::string& indent);
    std::string List(const std::string& indent);
    std::string Set(std::size_t at);
    std::string Binary(std::size_t at, const std::string& indent);
    std::string Collection(const std::string& indent);
    // The name at `at`; EFormFileError where the text format cannot hold it.
    std::string ReadName(bool dotted);
    TLayout LayoutFor(const std::string& indent) const
    {
        return { indent, LineBreak, &FFileName, "a string" };
    }

    const std::string& FFileName;
    TBinaryCursor FIn;
    int FCodePage; // of byte strings; 0: the bytes as they are
    std::string FOut;
    int FDepth = 0;
};

std::string TBinaryToText::Convert()
{
    FIn.ReadStart();
    ConvertObject("");
    if (!FIn.AtEnd())
        FIn.Fail(FIn.Pos(), "data after the end of the form");
    return std::move(FOut);
}

std::string TBinaryToText::ReadName(bool dotted)
{
    std::size_t at = FIn.Pos();
    std::string name = FIn.ReadShortString();
    if (!IsTextName(name, dotted) || IsReservedWord(IdentToken(name)))
        FIn.Fail(at, "a name the text format cannot hold");
    return name;
}

void TBinaryToText::EnterLevel(std::size_t offset)
{
    if (++FDepth > MaxFormNesting)
        FIn.Fail(offset, "nested deeper than " + std::to_string(MaxFormNesting) + " levels");
}

void TBinaryToText::ConvertObject(const std::string& indent)
{
    EnterLevel(FIn.Pos());
    ConvertHeader(indent);
    ConvertProperties(indent + "  ");
    while (FIn.PeekByte() != 0)
        ConvertObject(indent + "  ");
    FIn.ReadByte();
    FOut += indent + "end" + LineBreak;
    --FDepth;
}

void TBinaryToText::ConvertHeader(const std::string& indent)
{
    std::string keyword = "object";
    std::string childPos;
    std::uint8_t first = FIn.PeekByte();
    if ((first & BinaryPrefixMask) == BinaryPrefixMask) {
        FIn.ReadByte();
        keyword = first & BinaryFlagInline ? "inline" : first & BinaryFlagInherited ? "inherited" : "object";
        if (first & BinaryFlagChildPos) {
            std::size_t at = FIn.Pos();
            auto tag = TBinaryTag(FIn.ReadByte());
            if (!IsIntegerTag(tag))
                FIn.Fail(at, "integer expected");
            childPos = " [" + std::to_string(FIn.ReadIntegerOf(tag)) + "]";
        }
    }
    std::string cls = ReadName(true);
    std::string name = FIn.PeekByte() == 0 ? FIn.ReadShortString() : ReadName(false);
    FOut += indent + keyword + " " + (name.empty() ? cls : name + ": " + cls) + childPos + LineBreak;
}

void TBinaryToText::ConvertProperties(const std::string& indent)
{
    while (FIn.PeekByte() != 0) {
        std::size_t at = FIn.Pos();
        std::string name = ReadName(true);
        if (IsObjectKeyword(IdentToken(name)))
            FIn.Fail(at, "a property name the text format reads as the start of an object");
        FOut += indent + name + " =" + Value(indent) + LineBreak;
    }
    FIn.ReadByte();
}

// The value after "Name =", with its leading space or line break.
std::string TBinaryToText::Value(const std::string& indent)
{
    std::size_t at = FIn.Pos();
    std::uint8_t tag = FIn.ReadByte();
    if (tag > LastBinaryTag)
        FIn.Fail(at, "unknown value tag " + std::to_string(tag));
    return TaggedValue(TBinaryTag(tag), at, indent);
}

std::string TBinaryToText::TaggedValue(TBinaryTag tag, std::size_t at, const std::string& indent)
{
    switch (tag) {
    case TBinaryTag::Int8:
    case TBinaryTag::Int16:
    case TBinaryTag::Int32:
    case TBinaryTag::Int64:
    case TBinaryTag::Extended:
    case TBinaryTag::Single:
    case TBinaryTag::Double:
    case TBinaryTag::Currency:
    case TBinaryTag::Date:
        return " " + Number(tag, at);
    case TBinaryTag::String:
    case TBinaryTag::LString:
    case TBinaryTag::Utf8String:
    case TBinaryTag::WString:
    case TBinaryTag::Ident:
        return Text(tag, at, indent);
    case TBinaryTag::False:
        return " False";
    case TBinaryTag::True:
        return " True";
    case TBinaryTag::Nil:
        return " nil";
    case TBinaryTag::List:
        return List(indent);
    case TBinaryTag::Set:
        return " " + Set(at);
    case TBinaryTag::Binary:
        return Binary(at, indent);
    case TBinaryTag::Collection:
        return " " + Collection(indent);
    case TBinaryTag::Null:
        break;
    }
    FIn.Fail(at, "value expected");
}

std::string TBinaryToText::Number(TBinaryTag tag, std::size_t at)
{
    if (IsIntegerTag(tag))
        return std::to_string(FIn.ReadIntegerOf(tag));
    double value = FIn.ReadFloatOf(tag);
    if (!std::isfinite(value))
        FIn.Fail(
            at, "a float the text format has no notation for (infinite, not a number or beyond a double)");
    if (tag == TBinaryTag::Currency && !(std::fabs(value) * 10000 < MaxExactCurrency))
        FIn.Fail(at, "a currency too large for the text format to hold exactly");
    const char* letter = tag == TBinaryTag::Single ? "s"
        : tag == TBinaryTag::Currency              ? "c"
        : tag == TBinaryTag::Date                  ? "d"
                                                   : "";
    return FloatText(value) + letter;
}

std::string TBinaryToText::Text(TBinaryTag tag, std::size_t at, const std::string& indent)
{
    if (tag == TBinaryTag::Ident) {
        return " " + ReadName(true);
    }
    if (tag == TBinaryTag::WString)
        return FormatStringValue(FIn.ReadWideString(at), LayoutFor(indent));
    std::string value = FIn.ReadCountedString(tag == TBinaryTag::String ? 1 : 4, at);
    if (tag == TBinaryTag::Utf8String) {
        // Its bytes in quotes would read as bytes of a code page.
        if (!IsUtf8Text(value))
            FIn.Fail(at, "a UTF-8 string that is not UTF-8");
        return FormatStringValue(value, LayoutFor(indent));
    }
    // Refused where the reader refuses it: bytes that are not text in the code page.
    FIn.CodePageText(value, FCodePage, at);
    return FormatByteStringValue(value, LayoutFor(indent));
}

std::string TBinaryToText::List(const std::string& indent)
{
    EnterLevel(FIn.Pos());
    std::string itemIndent = indent + "  ";
    std::string out = " (";
    while (FIn.PeekByte() != 0) {
        std::string item = Value(itemIndent);
        // A string of several pieces starts on the line of its first piece.
        out += LineBreak + itemIndent + item.substr(item.find_first_not_of(" \r\n\t"));
    }
    FIn.ReadByte();
    --FDepth;
    return out + ")";
}

// On one line, as the IDE writes a set.
std::string TBinaryToText::Set(std::size_t at)
{
    std::string out = "[";
    while (FIn.PeekByte() != 0) {
        out += (out.size() > 1 ? ", " : "") + ReadName(true);
        // Room for the indent and the property's name before it.
        if (out.size() > MaxFormLineLength - 512)
            FIn.Fail(at, "a set too long for a line of the text format");
    }
    FIn.ReadByte();
    return out + "]";
}

std::string TBinaryToText::Binary(std::size_t at, const std::string& indent)
{
    std::string_view bytes = FIn.ReadBinaryData(at);
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out = " {";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i % BinaryBytesPerLine == 0)
            out += LineBreak + indent + "  ";
        out += Hex[std::uint8_t(bytes[i]) >> 4];
        out += Hex[std::uint8_t(bytes[i]) & 0xF];
    }
    return out + "}";
}

std::string TBinaryToText::Collection(const std::string& indent)
{
    std::string out = "<";
    std::string itemIndent = indent + "  ";
    while (FIn.PeekByte() != 0) {
        EnterLevel(FIn.Pos());
        std::size_t at = FIn.Pos();
        auto tag = TBinaryTag(FIn.ReadByte());
        // The text format has no place for an item's order number.
        if (IsIntegerTag(tag))
            FIn.Fail(at, "an item's order number has no text form");
        if (tag != TBinaryTag::List)
            FIn.Fail(at, "collection item expected");
        std::string saved = std::move(FOut);
        FOut.clear();
        ConvertProperties(itemIndent + "  ");
        out += LineBreak + itemIndent + "item" + LineBreak + FOut + itemIndent + "end";
        FOut = std::move(saved);
        --FDepth;
    }
    FIn.ReadByte();
    return out + ">";
}

} // namespace

std::string FormBinaryToText(std::string_view data, const std::string& fileName, std::optional<int> codePage)
{
    return TBinaryToText(data, fileName, codePage).Convert();
}

} // namespace vcl
