#include "FormFiles.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include "Controls.h"
#include "Forms.h"
#include "Menus.h"

namespace vcl {

namespace {

std::string LocatedMessage(const std::string& fileName, int line, int column, const std::string& text)
{
    if (line <= 0)
        return fileName + ": " + text;
    return fileName + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + text;
}

} // namespace

EFormFileError::EFormFileError(std::string fileName, int line, int column, std::string text)
    : Exception(LocatedMessage(fileName, line, column, text))
    , FFileName(std::move(fileName))
    , FLine(line)
    , FColumn(column)
    , FText(std::move(text))
{
}

namespace {

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

// The length of the line break at `pos` (CR LF, LF or a lone CR), or 0.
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

// The file's own line break, used for every line the writer adds: the
// first one in the file, or the IDE's CR LF for a file of one line.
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

bool SameName(std::string_view a, std::string_view b)
{
    return AnsiSameText(a, b);
}

// ---- UTF-8 and UTF-16

bool IsHighSurrogate(std::uint32_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLowSurrogate(std::uint32_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

// ---- Writing values

// A string as the IDE writes it: pieces of at most FormStringPieceLength
// characters, each quoted printable ASCII and #n codes for the rest (UTF-16
// code units for UTF-8 text; a byte that is not UTF-8 stays a raw byte in
// quotes, as it was read).
std::vector<std::string> StringPieces(std::string_view value)
{
    std::vector<std::string> pieces;
    std::string piece;
    bool quoted = false;
    std::size_t chars = 0;
    auto closeQuote = [&] {
        if (quoted)
            piece += '\'';
        quoted = false;
    };
    auto openQuote = [&] {
        if (!quoted)
            piece += '\'';
        quoted = true;
    };
    for (std::size_t i = 0; i < value.size();) {
        if (chars == FormStringPieceLength) {
            closeQuote();
            pieces.push_back(std::move(piece));
            piece.clear();
            chars = 0;
        }
        char32_t cp = 0;
        std::size_t n = DecodeUtf8(value, i, cp);
        if (n == 0) {
            openQuote();
            piece += value[i];
            n = 1;
        } else if (cp >= 0x20 && cp < 0x7F) {
            openQuote();
            piece += char(cp);
            if (cp == '\'')
                piece += '\'';
        } else {
            closeQuote();
            if (cp >= 0x10000) {
                piece += '#' + std::to_string(0xD800 + ((cp - 0x10000) >> 10));
                piece += '#' + std::to_string(0xDC00 + ((cp - 0x10000) & 0x3FF));
            } else {
                piece += '#' + std::to_string(cp);
            }
        }
        i += n;
        ++chars;
    }
    if (piece.empty() && pieces.empty())
        piece = "''";
    closeQuote();
    if (!piece.empty())
        pieces.push_back(std::move(piece));
    return pieces;
}

// Where and how a value is written: the indentation of its property's line
// and the line break. Values are compared in the canonical layout. A layout
// for a file refuses strings the reader would refuse, naming `Subject`.
struct TLayout {
    std::string Indent;
    std::string LineBreak;
    const std::string* FileName = nullptr;
    std::string Subject;

    TLayout Nested(std::string indent) const { return { std::move(indent), LineBreak, FileName, Subject }; }
};

const TLayout CanonicalLayout { "", "\n", nullptr, {} };

std::vector<std::string> WritablePieces(std::string_view value, const TLayout& layout)
{
    if (layout.FileName && value.size() > MaxFormStringLength)
        throw EFormFileError(*layout.FileName, 0, 0,
            "cannot write " + layout.Subject + ": string longer than " + std::to_string(MaxFormStringLength)
                + " bytes");
    return StringPieces(value);
}

std::string JoinPieces(
    const std::vector<std::string>& pieces, const std::string& indent, const TLayout& layout)
{
    std::string out;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            out += " +" + layout.LineBreak + indent;
        out += pieces[i];
    }
    return out;
}

// A string property's value after "Name =": on the same line when it is one
// piece, otherwise from the next line on, indented one step further.
std::string FormatStringValue(std::string_view value, const TLayout& layout)
{
    std::vector<std::string> pieces = WritablePieces(value, layout);
    if (pieces.size() == 1)
        return " " + pieces.front();
    std::string indent = layout.Indent + "  ";
    return " " + layout.LineBreak + indent + JoinPieces(pieces, indent, layout);
}

std::string FormatStringsValue(const TStrings& lines, const TLayout& layout)
{
    std::string indent = layout.Indent + "  ";
    std::string out = " (";
    for (const std::string& line : lines)
        out += layout.LineBreak + indent + JoinPieces(WritablePieces(line, layout), indent, layout);
    return out + ")";
}

std::string FormatFloat(double value)
{
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    assert(ec == std::errc());
    return std::string(buffer, end);
}

// A published property as a path from an object: "Caption", "Font.Charset",
// "Lines.Strings" (the lines of the TStrings that Lines holds).
struct TPublishedPath {
    std::string Path;
    int Order = 0; // position of its first part among the object's published properties
};

// The component's Name is written in its object's header line.
bool IsHeaderProp(const TPersistent& holder, const TPropInfo& prop)
{
    return dynamic_cast<const TComponent*>(&holder) && SameName(prop.Name, "Name");
}

void ListPublished(const TPersistent& obj, const std::string& prefix, int order, int depth,
    std::vector<TPublishedPath>& out);

// ---- Generic classes: for a class the file names and nobody registered

// The string properties a generic class publishes, learnt from the file.
class TFileClassProps {
public:
    TFileClassProps(const std::string& className, const TClassInfo& parent)
        : FInfo(className, &parent, {})
    {
    }
    TFileClassProps(const TFileClassProps&) = delete;
    TFileClassProps& operator=(const TFileClassProps&) = delete;

    const TClassInfo& Info() const { return FInfo; }

    void Add(const std::string& name)
    {
        std::size_t index = FValues.size();
        FValues.emplace_back();
        TPropInfo prop = props::Named(name, TypeInfoString());
        prop.GetStr = [this, index](const TPersistent&) { return FValues[index]; };
        prop.SetStr = [this, index](TPersistent&, const std::string& v) { FValues[index] = v; };
        FInfo.AddProp(std::move(prop));
    }

private:
    TClassInfo FInfo;
    std::deque<std::string> FValues;
};

class IFileClass {
public:
    virtual TFileClassProps& FileProps() = 0;

protected:
    ~IFileClass() = default;
};

template <class Base> class TFileClass : public Base, public IFileClass {
public:
    TFileClass(TComponent* owner, const std::string& className)
        : Base(owner)
        , FProps(className, Base::StaticClass())
    {
    }
    const TClassInfo& ClassType() const override { return FProps.Info(); }
    TFileClassProps& FileProps() override { return FProps; }

private:
    TFileClassProps FProps;
};


// ---- The document: what the file says, with offsets into its text

struct TPropNode;

// Where a new property line goes: before the token at `Offset`; at the start
// of its line when the token is the first on it.
struct TAnchor {
    std::size_t Offset = 0;
    bool LineStart = false;
};

// A published property the file does not mention, with its value once
// reading had finished.
struct TUnlisted {
    TPublishedPath Path;
    std::string Value;
};

// Something that has properties: an object or a collection item.
struct THostNode {
    std::vector<TPropNode> Props;
    TAnchor PropsEnd; // the token after the last property
    std::string Indent; // for property lines the writer adds
    std::vector<TUnlisted> Unlisted;
};

struct TItemNode : THostNode { };

enum class TBinding {
    None, // nobody publishes it: the text is kept
    Value, // a published property of a simple kind, or the lines of a TStrings
    Collection,
};

struct TPropNode {
    std::string Path;
    std::size_t NameBegin = 0;
    TAnchor Line;
    std::string Indent;
    std::size_t EqualsEnd = 0;
    std::size_t ValueEnd = 0;
    TBinding Binding = TBinding::None;
    std::string Value; // Binding::Value: canonical value right after the reader assigned it
    std::vector<TItemNode> Items;
};

struct TObjectNode : THostNode {
    TComponent* Component = nullptr;
    TComponent* Enclosing = nullptr;
    std::size_t HeaderBegin = 0;
    std::size_t NameBegin = 0;
    std::size_t ClassBegin = 0;
    std::string NameAsRead;
};

// A property path resolved on a live object.
struct TTarget {
    TPersistent* Holder = nullptr;
    const TPropInfo* Prop = nullptr; // null for the lines of a TStrings
    TStrings* Lines = nullptr;
    TCollection* Collection = nullptr;
};

// "Font" of "Font.Charset".
std::string_view FirstPathPart(std::string_view path)
{
    return path.substr(0, path.find('.'));
}

// Walks "Font.Charset" or "Lines.Strings" from `host`; nullopt when some part
// is not published (or holds no object).
std::optional<TTarget> Resolve(TPersistent& host, std::string_view path)
{
    TPersistent* holder = &host;
    for (std::size_t start = 0;;) {
        std::size_t dot = path.find('.', start);
        bool last = dot == std::string_view::npos;
        std::string_view part = path.substr(start, last ? std::string_view::npos : dot - start);
        if (last && SameName(part, "Strings"))
            if (auto* lines = dynamic_cast<TStrings*>(holder))
                return TTarget { holder, nullptr, lines, nullptr };
        const TPropInfo* prop = holder->ClassType().FindProp(part);
        if (!prop || (start == 0 && IsHeaderProp(*holder, *prop)))
            return std::nullopt;
        if (last) {
            TTarget target { holder, prop, nullptr, nullptr };
            if (prop->Kind() == TTypeKind::tkClass) {
                TPersistent* obj = GetObjectProp(*holder, *prop);
                target.Collection = dynamic_cast<TCollection*>(obj);
                target.Lines = dynamic_cast<TStrings*>(obj);
            }
            return target;
        }
        if (prop->Kind() != TTypeKind::tkClass)
            return std::nullopt;
        holder = GetObjectProp(*holder, *prop);
        if (!holder)
            return std::nullopt;
        start = dot + 1;
    }
}

std::string FormatCollection(const TCollection& collection, const TLayout& layout);

// The value written after "Name =", with its leading space; nullopt for a
// kind that has no text form.
std::optional<std::string> FormatValue(const TTarget& target, const TLayout& layout)
{
    if (!target.Prop)
        return FormatStringsValue(*target.Lines, layout);
    const TPersistent& holder = *target.Holder;
    const TPropInfo& prop = *target.Prop;
    const TTypeInfo& type = *prop.PropType;
    switch (type.Kind) {
    case TTypeKind::tkString:
    case TTypeKind::tkLString:
    case TTypeKind::tkWString:
        return FormatStringValue(prop.GetStr(holder), layout);
    case TTypeKind::tkMethod: {
        std::string handler = prop.GetStr(holder);
        return " " + (handler.empty() ? std::string("nil") : handler);
    }
    case TTypeKind::tkEnumeration: {
        std::int64_t v = prop.GetOrd(holder);
        if (v >= 0 && v < std::int64_t(type.EnumNames.size()))
            return " " + type.EnumNames[v];
        return " " + IntToStr(v);
    }
    case TTypeKind::tkSet: {
        std::int64_t mask = prop.GetOrd(holder);
        std::string out = " [";
        for (std::size_t i = 0; i < type.EnumNames.size() && i < 64; ++i)
            if (mask & (std::int64_t(1) << i))
                out += (out.size() > 2 ? ", " : "") + type.EnumNames[i];
        return out + "]";
    }
    case TTypeKind::tkInteger:
    case TTypeKind::tkInt64:
    case TTypeKind::tkChar:
    case TTypeKind::tkWChar: {
        std::int64_t v = prop.GetOrd(holder);
        for (const auto& [name, value] : type.IdentConsts)
            if (value == v)
                return " " + name;
        return " " + IntToStr(v);
    }
    case TTypeKind::tkFloat:
        return " " + FormatFloat(prop.GetFloat(holder));
    case TTypeKind::tkClass:
        // A TStrings is written as "Name.Strings", a font property by property.
        if (target.Collection)
            return " " + FormatCollection(*target.Collection, layout);
        return std::nullopt;
    case TTypeKind::tkUnknown:
        break;
    }
    return std::nullopt;
}

std::string PropertyLine(TPersistent& host, const TPublishedPath& path, const TLayout& layout)
{
    std::optional<TTarget> target = Resolve(host, path.Path);
    std::optional<std::string> value = target ? FormatValue(*target, layout) : std::nullopt;
    return value ? layout.Indent + path.Path + " =" + *value : std::string();
}

std::string FormatCollection(const TCollection& collection, const TLayout& layout)
{
    if (collection.Count() == 0)
        return "<>";
    std::string itemIndent = layout.Indent + "  ";
    TLayout propLayout = layout.Nested(itemIndent + "  ");
    std::string out = "<";
    for (int i = 0; i < collection.Count(); ++i) {
        TCollectionItem& item = *collection.Items(i);
        out += layout.LineBreak + itemIndent + "item";
        std::vector<TPublishedPath> paths;
        ListPublished(item, "", 0, 0, paths);
        for (const TPublishedPath& path : paths) {
            std::string line = PropertyLine(item, path, propLayout);
            if (!line.empty())
                out += layout.LineBreak + line;
        }
        out += layout.LineBreak + itemIndent + "end";
    }
    return out + ">";
}

// Sub-objects such as a font are listed to this depth; deeper ones, which
// the platform's classes do not have, are left out.
constexpr int MaxPublishedObjectDepth = 4;

void ListPublished(
    const TPersistent& obj, const std::string& prefix, int order, int depth, std::vector<TPublishedPath>& out)
{
    std::vector<const TPropInfo*> all = obj.ClassType().AllProps();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const TPropInfo& prop = *all[i];
        int propOrder = depth == 0 ? int(i) : order;
        if (depth == 0 && IsHeaderProp(obj, prop))
            continue;
        std::string path = prefix + prop.Name;
        if (prop.Kind() != TTypeKind::tkClass) {
            out.push_back({ path, propOrder });
            continue;
        }
        TPersistent* sub = GetObjectProp(obj, prop);
        if (dynamic_cast<TStrings*>(sub))
            out.push_back({ path + ".Strings", propOrder });
        else if (dynamic_cast<TCollection*>(sub))
            out.push_back({ path, propOrder });
        else if (sub && depth < MaxPublishedObjectDepth)
            ListPublished(*sub, path + ".", propOrder, depth + 1, out);
    }
}

// ---- Reading

enum class TTokenKind { Eof, Ident, Integer, Float, String, Binary, Symbol };

struct TToken {
    TTokenKind Kind = TTokenKind::Eof;
    std::size_t Begin = 0;
    std::size_t End = 0;
    std::size_t LineStart = 0;
    bool FirstOnLine = false;
    char Symbol = 0;
    std::string Text; // identifier; decoded string
    std::int64_t Int = 0;
    double Float = 0;
};

// One value as parsed; the reader assigns it where a property takes it.
struct TValue {
    TTokenKind Kind = TTokenKind::Eof; // Symbol: '[' set, '(' list, '<' collection
    std::size_t Begin = 0;
    std::string Text;
    std::int64_t Int = 0;
    double Float = 0;
    std::vector<TValue> Items; // list items; set elements (as identifiers or integers)
};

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

// Keywords are ASCII words of the format, not names: compared ignoring ASCII case.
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

// Reserved words of the platform's language, which no name or value can be.
bool IsReservedWord(const TToken& tok)
{
    return IsKeyword(tok, "object") || IsKeyword(tok, "inherited") || IsKeyword(tok, "end");
}

class TReader {
public:
    TReader(std::string_view text, const std::string& fileName, const TFormReadOptions& options)
        : FText(text)
        , FFileName(fileName)
        , FOptions(options)
        , FPos(BodyBegin(text))
        , FLineStart(FPos)
    {
    }

    // Reads the whole file into `root`, `objects` and `components`.
    void Read(std::unique_ptr<TComponent>& root, std::deque<TObjectNode>& objects,
        std::vector<TComponent*>& components);
    // Reads the value again that a completed Read found at `offset`.
    TValue ReadValueAt(std::size_t offset);

private:
    [[noreturn]] void Fail(std::size_t offset, const std::string& text) const;
    void CheckLineLengths() const;

    void Next();
    void LexString();
    void LexNumber();
    void LexBinary();
    void Expect(char symbol, const char* what);
    bool IsSymbol(char symbol) const { return FTok.Kind == TTokenKind::Symbol && FTok.Symbol == symbol; }
    void EnterLevel(std::size_t offset);
    void LeaveLevel() { --FDepth; }

    std::string HeaderIndent(const TToken& tok) const;
    TAnchor AnchorOf(const TToken& tok) const
    {
        return { tok.FirstOnLine ? tok.LineStart : tok.Begin, tok.FirstOnLine };
    }

    TComponent* ReadObject(TComponent* enclosing, TComponent* owner);
    // The root when `owner` is null.
    TComponent* MakeComponent(const TToken& header, const std::string& className, TComponent* owner);
    void ReadProperties(TPersistent* host, THostNode& node, const std::string& defaultIndent);
    void ReadProperty(TPersistent* host, THostNode& node);
    TValue ReadValue();
    void ReadCollection(TCollection* collection, TPropNode& prop);
    // False for a value that is kept as text only (a component reference).
    bool Assign(const TTarget& target, const TValue& value, const TPropNode& prop);
    std::string Describe(const TPropNode& prop) const;

    std::string_view FText;
    const std::string& FFileName;
    TFormReadOptions FOptions;
    std::size_t FPos;
    std::size_t FLineStart;
    bool FNewLine = true;
    TToken FTok;
    std::size_t FPrevEnd = 0; // end of the token before FTok
    int FDepth = 0;

    std::unique_ptr<TComponent>* FRootHolder = nullptr;
    std::deque<TObjectNode>* FObjects = nullptr;
    std::vector<TComponent*>* FComponents = nullptr;
    TObjectNode* FCurrentObject = nullptr;
};

void TReader::Fail(std::size_t offset, const std::string& text) const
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
    throw EFormFileError(FFileName, line, int(offset - lineStart) + 1, text);
}

void TReader::CheckLineLengths() const
{
    std::size_t lineStart = BodyBegin(FText);
    for (std::size_t i = lineStart; i <= FText.size();) {
        std::size_t n = LineBreakAt(FText, i);
        if (n || i == FText.size()) {
            if (i - lineStart > MaxFormLineLength)
                Fail(lineStart + MaxFormLineLength,
                    "line longer than " + std::to_string(MaxFormLineLength) + " bytes");
            if (i == FText.size())
                break;
            i += n;
            lineStart = i;
        } else {
            ++i;
        }
    }
}

void TReader::EnterLevel(std::size_t offset)
{
    if (FDepth == MaxFormNesting)
        Fail(offset, "nested deeper than " + std::to_string(MaxFormNesting) + " levels");
    ++FDepth;
}

void TReader::Next()
{
    FPrevEnd = FTok.End;
    for (;;) {
        if (FPos >= FText.size())
            break;
        char c = FText[FPos];
        if (std::size_t n = LineBreakAt(FText, FPos)) {
            FPos += n;
            FLineStart = FPos;
            FNewLine = true;
        } else if (c == ' ' || c == '\t') {
            ++FPos;
        } else {
            break;
        }
    }
    FTok = TToken {};
    FTok.Begin = FPos;
    FTok.LineStart = FLineStart;
    FTok.FirstOnLine = FNewLine;
    FNewLine = false;
    if (FPos >= FText.size()) {
        FTok.Kind = TTokenKind::Eof;
        FTok.End = FPos;
        return;
    }
    unsigned char c = FText[FPos];
    if (IsIdentStart(c)) {
        std::size_t end = FPos + 1;
        while (end < FText.size()) {
            if (IsIdentChar(FText[end]))
                ++end;
            else if (FText[end] == '.' && end + 1 < FText.size() && IsIdentStart(FText[end + 1]))
                end += 2;
            else
                break;
        }
        FTok.Kind = TTokenKind::Ident;
        FTok.Text = std::string(FText.substr(FPos, end - FPos));
        FPos = FTok.End = end;
    } else if (c == '\'' || c == '#') {
        LexString();
    } else if (IsDigit(c) || c == '$'
        || (c == '-' && FPos + 1 < FText.size() && (IsDigit(FText[FPos + 1]) || FText[FPos + 1] == '$'))) {
        LexNumber();
    } else if (c == '{') {
        LexBinary();
    } else if (std::string_view("=:[](),<>+").find(char(c)) != std::string_view::npos) {
        FTok.Kind = TTokenKind::Symbol;
        FTok.Symbol = char(c);
        FPos = FTok.End = FPos + 1;
    } else {
        Fail(FPos, "unexpected character");
    }
}

void TReader::LexString()
{
    FTok.Kind = TTokenKind::String;
    // One token lies on one line, so MaxFormLineLength bounds it; the
    // string limit applies where pieces are joined.
    std::string& out = FTok.Text;
    while (FPos < FText.size() && (FText[FPos] == '\'' || FText[FPos] == '#')) {
        std::size_t pieceBegin = FPos;
        if (FText[FPos] == '\'') {
            ++FPos;
            for (;;) {
                if (FPos >= FText.size() || LineBreakAt(FText, FPos))
                    Fail(pieceBegin, "unterminated string");
                if (FText[FPos] == '\'') {
                    if (FPos + 1 < FText.size() && FText[FPos + 1] == '\'') {
                        out += '\'';
                        FPos += 2;
                        continue;
                    }
                    ++FPos;
                    break;
                }
                out += FText[FPos++];
            }
            continue;
        }
        auto readCode = [&](std::size_t at) -> std::uint32_t {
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
                code = std::min<std::uint32_t>(code * (hex ? 16 : 10) + d, 0x110000);
            }
            if (digits == 0)
                Fail(at, "character code expected after '#'");
            if (code > 0xFFFF)
                Fail(at, "character code out of range");
            return code;
        };
        std::uint32_t code = readCode(pieceBegin);
        if (IsHighSurrogate(code)) {
            std::size_t lowBegin = FPos;
            if (FPos >= FText.size() || FText[FPos] != '#')
                Fail(pieceBegin, "unpaired surrogate #" + std::to_string(code));
            std::uint32_t low = readCode(lowBegin);
            if (!IsLowSurrogate(low))
                Fail(pieceBegin, "unpaired surrogate #" + std::to_string(code));
            AppendUtf8(out, 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00));
        } else if (IsLowSurrogate(code)) {
            Fail(pieceBegin, "unpaired surrogate #" + std::to_string(code));
        } else {
            AppendUtf8(out, code);
        }
    }
    FTok.End = FPos;
}

void TReader::LexNumber()
{
    std::size_t begin = FPos;
    bool negative = FText[FPos] == '-';
    std::size_t p = negative ? FPos + 1 : FPos;
    bool isFloat = false;
    std::size_t end;
    if (FText[p] == '$') {
        std::size_t digits = p + 1;
        end = digits;
        while (end < FText.size() && HexDigit(FText[end]) >= 0)
            ++end;
        std::uint64_t value = 0;
        auto [last, ec] = std::from_chars(FText.data() + digits, FText.data() + end, value, 16);
        if (ec == std::errc::result_out_of_range)
            Fail(begin, "integer out of range");
        if (end == digits || ec != std::errc() || last != FText.data() + end)
            Fail(begin, "invalid number");
        // Hexadecimal is a bit pattern: $FFFFFFFF is -1 in 32 bits, as the platform reads it.
        FTok.Int = negative ? -std::int64_t(value) : std::int64_t(value);
    } else {
        end = p;
        while (end < FText.size() && IsDigit(FText[end]))
            ++end;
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
            if (e < FText.size() && IsDigit(FText[e])) {
                isFloat = true;
                end = e;
                while (end < FText.size() && IsDigit(FText[end]))
                    ++end;
            }
        }
        const char* first = FText.data() + begin;
        const char* last = FText.data() + end;
        if (isFloat) {
            auto [stop, ec] = std::from_chars(first, last, FTok.Float);
            if (ec != std::errc() || stop != last)
                Fail(begin, "invalid number");
            // The platform marks a float's type with one letter: single, currency, date, float.
            if (end < FText.size() && std::string_view("sScCdDfF").find(FText[end]) != std::string_view::npos)
                ++end;
        } else {
            auto [stop, ec] = std::from_chars(first, last, FTok.Int);
            if (ec == std::errc::result_out_of_range)
                Fail(begin, "integer out of range");
            if (ec != std::errc() || stop != last)
                Fail(begin, "invalid number");
        }
    }
    if (end < FText.size() && (IsIdentChar(FText[end]) || FText[end] == '.'))
        Fail(begin, "invalid number");
    FTok.Kind = isFloat ? TTokenKind::Float : TTokenKind::Integer;
    FPos = FTok.End = end;
}

void TReader::LexBinary()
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
    if (digits % 2 != 0)
        Fail(begin, "odd number of hexadecimal digits");
    ++FPos;
    FTok.Kind = TTokenKind::Binary;
    FTok.End = FPos;
}

void TReader::Expect(char symbol, const char* what)
{
    if (!IsSymbol(symbol))
        Fail(FTok.Begin, std::string(what) + " expected");
    Next();
}

std::string TReader::HeaderIndent(const TToken& tok) const
{
    return tok.FirstOnLine ? std::string(FText.substr(tok.LineStart, tok.Begin - tok.LineStart))
                           : std::string();
}

TComponent* TReader::MakeComponent(const TToken& header, const std::string& className, TComponent* owner)
{
    // The platform's own classes are always known to form files.
    static const bool standardClassesRegistered = (RegisterStandardClasses(), true);
    (void)standardClassesRegistered;
    const TClassInfo* info = FindClass(className);
    try {
        if (!owner) {
            if (info && info->CanCreate())
                FRootHolder->reset(info->CreateInstance(nullptr));
            else
                FRootHolder->reset(Create<TFileClass<TForm>>(nullptr, className));
            return FRootHolder->get();
        }
        if (info && info->CanCreate())
            return info->CreateInstance(owner);
        if (IsKeyword(header, "inline"))
            return Create<TFileClass<TFrame>>(owner, className);
        return Create<TFileClass<TComponent>>(owner, className);
    } catch (const EFormFileError&) {
        throw;
    } catch (const Exception& e) {
        Fail(header.Begin, "cannot create a " + className + ": " + e.Message());
    }
}

TComponent* TReader::ReadObject(TComponent* enclosing, TComponent* owner)
{
    TToken header = FTok;
    EnterLevel(header.Begin);
    Next();
    if (FTok.Kind != TTokenKind::Ident || IsReservedWord(FTok))
        Fail(FTok.Begin, "component name or class name expected");
    std::size_t nameBegin = FTok.Begin;
    TToken first = FTok;
    std::string name;
    Next();
    if (IsSymbol(':')) {
        name = first.Text;
        if (name.find('.') != std::string::npos)
            Fail(first.Begin, "invalid component name '" + name + "'");
        Next();
        if (FTok.Kind != TTokenKind::Ident || IsReservedWord(FTok))
            Fail(FTok.Begin, "class name expected");
        first = FTok;
        Next();
    }
    std::string className = first.Text;
    std::size_t classBegin = first.Begin;
    if (IsSymbol('[')) {
        // An inherited form's position of the component among its siblings.
        Next();
        if (FTok.Kind != TTokenKind::Integer)
            Fail(FTok.Begin, "integer expected");
        Next();
        Expect(']', "']'");
    }

    TComponent* component = MakeComponent(header, className, owner);
    if (!owner && FOptions.Designing)
        component->SetDesigning(true);
    component->SetLoading(true);
    try {
        component->SetName(name);
    } catch (const Exception& e) {
        Fail(nameBegin, e.Message());
    }
    if (auto* control = dynamic_cast<TControl*>(component))
        if (auto* parent = dynamic_cast<TWinControl*>(enclosing))
            control->SetParent(parent);
    if (auto* item = dynamic_cast<TMenuItem*>(component)) {
        if (auto* menu = dynamic_cast<TMenu*>(enclosing))
            menu->Items()->Add(item);
        else if (auto* parentItem = dynamic_cast<TMenuItem*>(enclosing))
            parentItem->Add(item);
    }
    FComponents->push_back(component);

    TObjectNode& node = FObjects->emplace_back();
    node.Component = component;
    node.Enclosing = enclosing;
    node.HeaderBegin = header.Begin;
    node.NameBegin = nameBegin;
    node.ClassBegin = classBegin;
    node.NameAsRead = name;
    TObjectNode* outer = FCurrentObject;
    FCurrentObject = &node;
    ReadProperties(component, node, HeaderIndent(header) + "  ");
    FCurrentObject = outer;

    // Nested objects belong to the root, or to the nearest frame.
    TComponent* childOwner = !owner || IsKeyword(header, "inline") ? component : owner;
    while (IsObjectKeyword(FTok))
        ReadObject(component, childOwner);
    if (!IsKeyword(FTok, "end"))
        Fail(FTok.Begin, "'end' expected");
    Next();
    LeaveLevel();
    return component;
}

void TReader::ReadProperties(TPersistent* host, THostNode& node, const std::string& defaultIndent)
{
    node.Indent = defaultIndent;
    bool first = true;
    while (FTok.Kind == TTokenKind::Ident && !IsObjectKeyword(FTok) && !IsKeyword(FTok, "end")) {
        if (first && FTok.FirstOnLine)
            node.Indent = HeaderIndent(FTok);
        first = false;
        ReadProperty(host, node);
    }
    node.PropsEnd = AnchorOf(FTok);
}

std::string TReader::Describe(const TPropNode& prop) const
{
    const std::string& name = FCurrentObject ? FCurrentObject->NameAsRead : std::string();
    return name.empty() ? prop.Path : name + "." + prop.Path;
}

void TReader::ReadProperty(TPersistent* host, THostNode& node)
{
    TPropNode prop;
    prop.Path = FTok.Text;
    prop.NameBegin = FTok.Begin;
    prop.Line = AnchorOf(FTok);
    prop.Indent = FTok.FirstOnLine ? HeaderIndent(FTok) : node.Indent;
    Next();
    if (!IsSymbol('='))
        Fail(FTok.Begin, "'=' expected");
    prop.EqualsEnd = FTok.End;
    Next();

    std::optional<TTarget> target = host ? Resolve(*host, prop.Path) : std::nullopt;
    if (IsSymbol('<')) {
        if (target && !target->Collection)
            Fail(FTok.Begin, "invalid value for " + Describe(prop) + ": not a collection");
        ReadCollection(target ? target->Collection : nullptr, prop);
        if (target)
            prop.Binding = TBinding::Collection;
        node.Props.push_back(std::move(prop));
        return;
    }
    TValue value = ReadValue();
    prop.ValueEnd = FPrevEnd;

    if (!target && host && value.Kind == TTokenKind::String && prop.Path.find('.') == std::string::npos)
        if (auto* generic = dynamic_cast<IFileClass*>(host)) {
            generic->FileProps().Add(prop.Path);
            target = Resolve(*host, prop.Path);
        }
    if (target && Assign(*target, value, prop)) {
        if (std::optional<std::string> canonical = FormatValue(*target, CanonicalLayout)) {
            prop.Binding = TBinding::Value;
            prop.Value = std::move(*canonical);
        }
    }
    node.Props.push_back(std::move(prop));
}

TValue TReader::ReadValue()
{
    TValue value;
    value.Kind = FTok.Kind;
    value.Begin = FTok.Begin;
    switch (FTok.Kind) {
    case TTokenKind::String:
        value.Text = std::move(FTok.Text);
        Next();
        while (IsSymbol('+')) {
            Next();
            if (FTok.Kind != TTokenKind::String)
                Fail(FTok.Begin, "string expected after '+'");
            if (value.Text.size() + FTok.Text.size() > MaxFormStringLength)
                Fail(FTok.Begin, "string longer than " + std::to_string(MaxFormStringLength) + " bytes");
            value.Text += FTok.Text;
            Next();
        }
        return value;
    case TTokenKind::Integer:
        value.Int = FTok.Int;
        Next();
        return value;
    case TTokenKind::Float:
        value.Float = FTok.Float;
        Next();
        return value;
    case TTokenKind::Binary:
        Next();
        return value;
    case TTokenKind::Ident:
        if (IsReservedWord(FTok))
            break;
        value.Text = std::move(FTok.Text);
        Next();
        return value;
    case TTokenKind::Symbol:
        value.Text = std::string(1, FTok.Symbol);
        if (IsSymbol('[')) {
            Next();
            while (!IsSymbol(']')) {
                if (!value.Items.empty())
                    Expect(',', "',' or ']'");
                if ((FTok.Kind != TTokenKind::Ident || IsReservedWord(FTok))
                    && FTok.Kind != TTokenKind::Integer)
                    Fail(FTok.Begin, "set element expected");
                TValue element;
                element.Kind = FTok.Kind;
                element.Begin = FTok.Begin;
                element.Text = FTok.Text;
                element.Int = FTok.Int;
                value.Items.push_back(std::move(element));
                Next();
            }
            Next();
            return value;
        }
        if (IsSymbol('(')) {
            EnterLevel(FTok.Begin);
            Next();
            while (!IsSymbol(')')) {
                if (FTok.Kind == TTokenKind::Eof || IsReservedWord(FTok))
                    Fail(FTok.Begin, "')' expected");
                value.Items.push_back(ReadValue());
            }
            Next();
            LeaveLevel();
            return value;
        }
        break;
    case TTokenKind::Eof:
        break;
    }
    Fail(FTok.Begin, "value expected");
}

void TReader::ReadCollection(TCollection* collection, TPropNode& prop)
{
    if (collection)
        collection->Clear();
    Next();
    while (IsKeyword(FTok, "item")) {
        EnterLevel(FTok.Begin);
        TItemNode item;
        std::string itemIndent = FTok.FirstOnLine ? HeaderIndent(FTok) : prop.Indent + "  ";
        TCollectionItem* target = collection ? collection->Add() : nullptr;
        Next();
        ReadProperties(target, item, itemIndent + "  ");
        if (!IsKeyword(FTok, "end"))
            Fail(FTok.Begin, "'end' expected");
        Next();
        prop.Items.push_back(std::move(item));
        LeaveLevel();
    }
    if (!IsSymbol('>'))
        Fail(FTok.Begin, "'item' or '>' expected");
    prop.ValueEnd = FTok.End;
    Next();
}

int IndexOfName(const std::vector<std::string>& names, std::string_view name)
{
    for (std::size_t i = 0; i < names.size(); ++i)
        if (SameName(names[i], name))
            return int(i);
    return -1;
}

bool TReader::Assign(const TTarget& target, const TValue& value, const TPropNode& prop)
{
    auto invalid = [&](std::size_t at, const std::string& expected) {
        Fail(at, "invalid value for " + Describe(prop) + ": " + expected);
    };
    auto readOnly = [&] { Fail(prop.NameBegin, "property " + Describe(prop) + " is read-only"); };
    try {
        if (!target.Prop) {
            if (value.Kind != TTokenKind::Symbol || value.Text != "(")
                invalid(value.Begin, "list of strings expected");
            for (const TValue& line : value.Items)
                if (line.Kind != TTokenKind::String)
                    invalid(line.Begin, "string expected");
            target.Lines->Clear();
            for (const TValue& line : value.Items)
                target.Lines->Add(line.Text);
            return true;
        }
        TPersistent& holder = *target.Holder;
        const TPropInfo& p = *target.Prop;
        const TTypeInfo& type = *p.PropType;
        switch (type.Kind) {
        case TTypeKind::tkString:
        case TTypeKind::tkLString:
        case TTypeKind::tkWString:
            if (value.Kind != TTokenKind::String)
                invalid(value.Begin, "string expected");
            if (!p.SetStr)
                readOnly();
            p.SetStr(holder, value.Text);
            return true;
        case TTypeKind::tkMethod:
            if (value.Kind != TTokenKind::Ident)
                invalid(value.Begin, "event handler name expected");
            if (!p.SetStr)
                readOnly();
            p.SetStr(holder, SameName(value.Text, "nil") ? std::string() : value.Text);
            return true;
        case TTypeKind::tkEnumeration: {
            int index = value.Kind == TTokenKind::Ident ? IndexOfName(type.EnumNames, value.Text) : -1;
            if (index < 0)
                invalid(value.Begin, type.Name + " value expected");
            if (!p.SetOrd)
                readOnly();
            p.SetOrd(holder, index);
            return true;
        }
        case TTypeKind::tkSet: {
            if (value.Kind != TTokenKind::Symbol || value.Text != "[")
                invalid(value.Begin, "set expected");
            std::int64_t mask = 0;
            for (const TValue& element : value.Items) {
                std::int64_t bit = element.Kind == TTokenKind::Integer
                    ? element.Int
                    : IndexOfName(type.EnumNames, element.Text);
                if (bit < 0 || bit >= 64)
                    invalid(element.Begin, "not an element of " + type.Name);
                mask |= std::int64_t(1) << bit;
            }
            if (!p.SetOrd)
                readOnly();
            p.SetOrd(holder, mask);
            return true;
        }
        case TTypeKind::tkInteger:
        case TTypeKind::tkInt64:
        case TTypeKind::tkChar:
        case TTypeKind::tkWChar: {
            std::optional<std::int64_t> number;
            if (value.Kind == TTokenKind::Integer)
                number = value.Int;
            else if (value.Kind == TTokenKind::Ident) {
                for (const auto& [name, constant] : type.IdentConsts)
                    if (SameName(name, value.Text))
                        number = constant;
            } else if (value.Kind == TTokenKind::String && value.Text.size() == 1
                && (type.Kind == TTypeKind::tkChar || type.Kind == TTypeKind::tkWChar))
                number = static_cast<unsigned char>(value.Text[0]);
            if (!number)
                invalid(value.Begin, "integer expected");
            // SetOrd would cut it to the field's width: Charset = 256 would read as 0.
            if (*number < p.MinValue || *number > p.MaxValue)
                invalid(value.Begin,
                    std::to_string(*number) + " is out of range " + std::to_string(p.MinValue) + ".."
                        + std::to_string(p.MaxValue));
            if (!p.SetOrd)
                readOnly();
            p.SetOrd(holder, *number);
            return true;
        }
        case TTypeKind::tkFloat:
            if (value.Kind != TTokenKind::Float && value.Kind != TTokenKind::Integer)
                invalid(value.Begin, "number expected");
            if (!p.SetFloat)
                readOnly();
            p.SetFloat(holder, value.Kind == TTokenKind::Float ? value.Float : double(value.Int));
            return true;
        case TTypeKind::tkClass:
            // A reference to another component by name; kept as text, not resolved.
            if (value.Kind == TTokenKind::Ident)
                return false;
            invalid(value.Begin, "object property");
        case TTypeKind::tkUnknown:
            break;
        }
        return false;
    } catch (const EFormFileError&) {
        throw;
    } catch (const Exception& e) {
        Fail(prop.NameBegin, "error reading " + Describe(prop) + ": " + e.Message());
    }
}

// Records the published properties of `host` that its part of the file does
// not mention, with their values now, and does the same inside collections.
void Snapshot(TPersistent& host, THostNode& node)
{
    // Sorted, not hashed: a handful of short names, mostly without a heap copy.
    std::vector<std::string> mentioned;
    mentioned.reserve(node.Props.size());
    for (const TPropNode& prop : node.Props)
        mentioned.push_back(AnsiLowerCase(prop.Path));
    std::sort(mentioned.begin(), mentioned.end());
    std::vector<TPublishedPath> paths;
    ListPublished(host, "", 0, 0, paths);
    for (TPublishedPath& path : paths) {
        if (std::binary_search(mentioned.begin(), mentioned.end(), AnsiLowerCase(path.Path)))
            continue;
        std::optional<TTarget> target = Resolve(host, path.Path);
        if (std::optional<std::string> value = target ? FormatValue(*target, CanonicalLayout) : std::nullopt)
            node.Unlisted.push_back({ std::move(path), std::move(*value) });
    }
    for (TPropNode& prop : node.Props) {
        if (prop.Binding != TBinding::Collection)
            continue;
        std::optional<TTarget> target = Resolve(host, prop.Path);
        if (!target || !target->Collection)
            continue;
        int count = std::min(target->Collection->Count(), int(prop.Items.size()));
        for (int i = 0; i < count; ++i)
            Snapshot(*target->Collection->Items(i), prop.Items[i]);
    }
}

void TReader::Read(
    std::unique_ptr<TComponent>& root, std::deque<TObjectNode>& objects, std::vector<TComponent*>& components)
{
    FRootHolder = &root;
    FObjects = &objects;
    FComponents = &components;
    CheckLineLengths();
    Next();
    if (!IsObjectKeyword(FTok))
        Fail(FTok.Begin, "'object', 'inherited' or 'inline' expected");
    ReadObject(nullptr, nullptr);
    if (FTok.Kind != TTokenKind::Eof)
        Fail(FTok.Begin, "end of file expected");

    for (std::size_t i = 0; i < components.size(); ++i) {
        try {
            components[i]->Loaded();
        } catch (const Exception& e) {
            Fail(objects[i].HeaderBegin, "error loading " + objects[i].NameAsRead + ": " + e.Message());
        }
    }
    for (TObjectNode& node : objects)
        Snapshot(*node.Component, node);
}

TValue TReader::ReadValueAt(std::size_t offset)
{
    FPos = offset;
    FNewLine = false;
    Next();
    return ReadValue();
}

// ---- Writing

struct TEdit {
    std::size_t Begin;
    std::size_t End;
    std::string Text;
};

class TWriter {
public:
    TWriter(const std::string& fileName, std::string lineBreak)
        : FFileName(fileName)
        , FLineBreak(std::move(lineBreak))
    {
    }

    void WriteObject(const TObjectNode& node);
    std::string Render(std::string_view text) const;

private:
    TLayout LayoutFor(std::string indent, const std::string& subject) const
    {
        return { std::move(indent), FLineBreak, &FFileName, subject };
    }
    void WriteHost(TPersistent& host, const THostNode& node, const std::string& owner);
    void WriteProp(TPersistent& host, const TPropNode& prop, const std::string& owner, const std::string& read);
    void Insert(const TAnchor& anchor, const std::string& line);

    const std::string& FFileName;
    std::string FLineBreak;
    std::vector<TEdit> FEdits;
};

void TWriter::WriteObject(const TObjectNode& node)
{
    const std::string& name = node.Component->Name();
    if (name != node.NameAsRead)
        FEdits.push_back({ node.NameBegin, node.ClassBegin, name.empty() ? std::string() : name + ": " });
    WriteHost(*node.Component, node, name);
}

void TWriter::Insert(const TAnchor& anchor, const std::string& line)
{
    if (anchor.LineStart) {
        FEdits.push_back({ anchor.Offset, anchor.Offset, line + FLineBreak });
    } else {
        std::size_t text = line.find_first_not_of(" \t");
        FEdits.push_back({ anchor.Offset, anchor.Offset, line.substr(text) + FLineBreak });
    }
}

void TWriter::WriteHost(TPersistent& host, const THostNode& node, const std::string& owner)
{
    struct TPending {
        int Order;
        std::string Line;
    };
    std::vector<TPending> pending;
    for (const TUnlisted& unlisted : node.Unlisted) {
        std::optional<TTarget> target = Resolve(host, unlisted.Path.Path);
        std::optional<std::string> now = target ? FormatValue(*target, CanonicalLayout) : std::nullopt;
        if (now && *now != unlisted.Value)
            pending.push_back({ unlisted.Path.Order,
                PropertyLine(
                    host, unlisted.Path, LayoutFor(node.Indent, owner + "." + unlisted.Path.Path)) });
    }
    // A new property goes before the first one the file has that is published after it.
    std::vector<int> orders;
    if (!pending.empty()) {
        std::vector<const TPropInfo*> all = host.ClassType().AllProps();
        std::unordered_map<std::string, int> order;
        for (std::size_t i = 0; i < all.size(); ++i)
            order.emplace(AnsiLowerCase(all[i]->Name), int(i));
        for (const TPropNode& prop : node.Props) {
            auto it = order.find(AnsiLowerCase(FirstPathPart(prop.Path)));
            orders.push_back(it == order.end() ? -1 : it->second);
        }
    }
    // A property the file gives more than once holds the value read last
    // ("Width = 4" then "Width = 1"): each line is unchanged while that is.
    std::unordered_map<std::string, const std::string*> readLast;
    for (const TPropNode& prop : node.Props)
        if (prop.Binding == TBinding::Value)
            readLast[AnsiLowerCase(prop.Path)] = &prop.Value;
    std::size_t next = 0;
    for (std::size_t i = 0; i < node.Props.size(); ++i) {
        if (!pending.empty() && orders[i] >= 0)
            while (next < pending.size() && pending[next].Order < orders[i])
                Insert(node.Props[i].Line, pending[next++].Line);
        const TPropNode& prop = node.Props[i];
        WriteProp(host, prop, owner, prop.Binding == TBinding::Value ? *readLast[AnsiLowerCase(prop.Path)] : prop.Value);
    }
    while (next < pending.size())
        Insert(node.PropsEnd, pending[next++].Line);
}

void TWriter::WriteProp(TPersistent& host, const TPropNode& prop, const std::string& owner, const std::string& read)
{
    if (prop.Binding == TBinding::None)
        return;
    std::optional<TTarget> target = Resolve(host, prop.Path);
    if (!target)
        return;
    std::string subject = owner.empty() ? prop.Path : owner + "." + prop.Path;
    if (prop.Binding == TBinding::Value) {
        std::optional<std::string> now = FormatValue(*target, CanonicalLayout);
        if (now && *now != read)
            FEdits.push_back(
                { prop.EqualsEnd, prop.ValueEnd, *FormatValue(*target, LayoutFor(prop.Indent, subject)) });
        return;
    }
    TCollection* collection = target->Collection;
    if (!collection)
        return;
    if (std::size_t(collection->Count()) != prop.Items.size()) {
        FEdits.push_back({ prop.EqualsEnd, prop.ValueEnd,
            " " + FormatCollection(*collection, LayoutFor(prop.Indent, subject)) });
        return;
    }
    for (std::size_t i = 0; i < prop.Items.size(); ++i)
        WriteHost(*collection->Items(int(i)), prop.Items[i], subject + "[" + std::to_string(i) + "]");
}

std::string TWriter::Render(std::string_view text) const
{
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    for (const TEdit& edit : FEdits) {
        assert(edit.Begin >= pos && edit.End >= edit.Begin && "edits come in file order");
        out.append(text.substr(pos, edit.Begin - pos));
        out += edit.Text;
        pos = edit.End;
    }
    out.append(text.substr(pos));
    return out;
}

} // namespace

// ---- TFormFile

struct TFormFile::TImpl {
    std::string FileName;
    std::string Text;
    std::deque<TObjectNode> Objects;
    std::vector<TComponent*> Components;
    std::unordered_map<const TComponent*, std::size_t> NodeIndex; // component -> Objects
    mutable std::vector<std::size_t> LineStarts; // made by the first FileValue
    std::unique_ptr<TComponent> Root; // last, so that the components go first

    const TObjectNode* NodeOf(const TComponent& component) const
    {
        auto it = NodeIndex.find(&component);
        return it == NodeIndex.end() ? nullptr : &Objects[it->second];
    }
    int LineOf(std::size_t offset) const;
    TFormValue ValueOf(const TPropNode& prop) const;
};

int TFormFile::TImpl::LineOf(std::size_t offset) const
{
    if (LineStarts.empty()) {
        LineStarts.push_back(0);
        for (std::size_t i = 0; i < Text.size();)
            if (std::size_t n = LineBreakAt(Text, i)) {
                i += n;
                LineStarts.push_back(i);
            } else {
                ++i;
            }
    }
    return int(std::upper_bound(LineStarts.begin(), LineStarts.end(), offset) - LineStarts.begin());
}

namespace {

TFormValue FormValueOf(const TValue& value)
{
    using K = TFormValue::TKind;
    TFormValue out;
    out.Text = value.Text;
    out.Int = value.Int;
    out.Float = value.Float;
    switch (value.Kind) {
    case TTokenKind::String:
        out.Kind = K::String;
        break;
    case TTokenKind::Integer:
        out.Kind = K::Integer;
        break;
    case TTokenKind::Float:
        out.Kind = K::Float;
        break;
    case TTokenKind::Binary:
        out.Kind = K::Binary;
        break;
    case TTokenKind::Symbol:
        out.Kind = value.Text == "[" ? K::Set : K::List;
        out.Text.clear();
        for (const TValue& item : value.Items)
            out.Elements.push_back(item.Kind == TTokenKind::Integer ? IntToStr(item.Int) : item.Text);
        break;
    case TTokenKind::Ident:
    case TTokenKind::Eof:
        out.Kind = K::Ident;
        break;
    }
    return out;
}

const TPropNode* FindPropNode(const THostNode& host, std::string_view path)
{
    for (const TPropNode& prop : host.Props)
        if (SameName(prop.Path, path))
            return &prop;
    return nullptr;
}

} // namespace

TFormValue TFormFile::TImpl::ValueOf(const TPropNode& prop) const
{
    std::size_t begin = Text.find_first_not_of(" \t\r\n", prop.EqualsEnd);
    TFormValue value;
    if (begin != std::string::npos && Text[begin] == '<') {
        value.Kind = TFormValue::TKind::Collection;
    } else {
        // The file was read whole before, so this value reads again without fault.
        TReader reader(Text, FileName, {});
        value = FormValueOf(reader.ReadValueAt(prop.EqualsEnd));
    }
    value.Line = LineOf(prop.NameBegin);
    return value;
}

TFormFile::TFormFile(std::unique_ptr<TImpl> impl)
    : FImpl(std::move(impl))
{
}

TFormFile::~TFormFile() = default;

std::unique_ptr<TFormFile> TFormFile::Parse(
    std::string text, std::string fileName, const TFormReadOptions& options)
{
    auto impl = std::make_unique<TImpl>();
    impl->FileName = std::move(fileName);
    impl->Text = std::move(text);
    TReader reader(impl->Text, impl->FileName, options);
    reader.Read(impl->Root, impl->Objects, impl->Components);
    impl->NodeIndex.reserve(impl->Objects.size());
    for (std::size_t i = 0; i < impl->Objects.size(); ++i)
        impl->NodeIndex.emplace(impl->Objects[i].Component, i);
    return std::unique_ptr<TFormFile>(new TFormFile(std::move(impl)));
}

std::unique_ptr<TFormFile> TFormFile::Load(const std::string& path, const TFormReadOptions& options)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw EFormFileError(path, 0, 0, "cannot open the file");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw EFormFileError(path, 0, 0, "cannot read the file");
    return Parse(std::move(text), path, options);
}

const std::string& TFormFile::FileName() const
{
    return FImpl->FileName;
}

const std::string& TFormFile::Text() const
{
    return FImpl->Text;
}

TComponent* TFormFile::Root() const
{
    return FImpl->Root.get();
}

const std::vector<TComponent*>& TFormFile::FileComponents() const
{
    return FImpl->Components;
}

bool TFormFile::IsFromFile(const TComponent* component) const
{
    return FImpl->NodeIndex.count(component) != 0;
}

TComponent* TFormFile::FileParent(const TComponent& component) const
{
    const TObjectNode* node = FImpl->NodeOf(component);
    return node ? node->Enclosing : nullptr;
}

std::optional<TFormValue> TFormFile::FileValue(const TComponent& component, std::string_view path) const
{
    const TObjectNode* node = FImpl->NodeOf(component);
    const TPropNode* prop = node ? FindPropNode(*node, path) : nullptr;
    return prop ? std::optional(FImpl->ValueOf(*prop)) : std::nullopt;
}

std::optional<TFormValue> TFormFile::FileItemValue(
    const TComponent& component, std::string_view collection, int item, std::string_view path) const
{
    const TObjectNode* node = FImpl->NodeOf(component);
    const TPropNode* items = node ? FindPropNode(*node, collection) : nullptr;
    if (!items || item < 0 || std::size_t(item) >= items->Items.size())
        return std::nullopt;
    const TPropNode* prop = FindPropNode(items->Items[std::size_t(item)], path);
    return prop ? std::optional(FImpl->ValueOf(*prop)) : std::nullopt;
}

std::string TFormFile::Write() const
{
    TWriter writer(FImpl->FileName, FileLineBreak(FImpl->Text));
    for (const TObjectNode& node : FImpl->Objects)
        writer.WriteObject(node);
    return writer.Render(FImpl->Text);
}

void TFormFile::SaveToFile(const std::string& path) const
{
    std::string text = Write();
    std::string temp = path + ".new~";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            throw EFormFileError(path, 0, 0, "cannot create " + temp);
        out.write(text.data(), std::streamsize(text.size()));
        out.flush();
        if (!out) {
            out.close();
            std::remove(temp.c_str());
            throw EFormFileError(path, 0, 0, "cannot write " + temp);
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::remove(temp.c_str());
        throw EFormFileError(path, 0, 0, "cannot replace the file: " + ec.message());
    }
}

} // namespace vcl
