#include "FormWriter.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <charconv>
#include <cstdint>
#include <system_error>
#include <unordered_map>

#include "FormFiles.h"
#include "IniText.h"

namespace vcl::formfile {

namespace {

// The pieces of a string being written: quoted runs and #n codes, at most
// FormStringPieceLength characters a piece.
class TStringPieces {
public:
    void BeginCharacter()
    {
        if (FChars == FormStringPieceLength) {
            CloseQuote();
            FPieces.push_back(std::move(FPiece));
            FPiece.clear();
            FChars = 0;
        }
        ++FChars;
    }
    void AddQuoted(char c)
    {
        if (!FQuoted)
            FPiece += '\'';
        FQuoted = true;
        FPiece += c;
        if (c == '\'')
            FPiece += '\'';
    }
    void AddCode(std::uint32_t code)
    {
        CloseQuote();
        FPiece += '#' + std::to_string(code);
    }
    std::vector<std::string> Finish()
    {
        if (FPiece.empty() && FPieces.empty())
            FPiece = "''";
        CloseQuote();
        if (!FPiece.empty())
            FPieces.push_back(std::move(FPiece));
        return std::move(FPieces);
    }

private:
    void CloseQuote()
    {
        if (FQuoted)
            FPiece += '\'';
        FQuoted = false;
    }

    std::vector<std::string> FPieces;
    std::string FPiece;
    bool FQuoted = false;
    std::size_t FChars = 0;
};

// How the IDE writes one character of a Unicode string, the one at `i`:
// printable ASCII in quotes, every other character as #n UTF-16 codes.
// Returns its length.
std::size_t EncodeCharacter(std::string_view value, std::size_t i, TStringPieces& out)
{
    char32_t cp = 0;
    const std::size_t n = DecodeUtf8(value, i, cp);
    if (cp >= 0x20 && cp < 0x7F) {
        out.AddQuoted(char(cp));
    } else if (cp >= 0x10000) {
        out.AddCode(0xD800 + ((cp - 0x10000) >> 10));
        out.AddCode(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
        out.AddCode(cp);
    }
    return n;
}

// How an older IDE writes a byte of a string in its ANSI code page: bytes
// above 127 raw in quotes, as the file had them; control codes as #n.
void EncodeAnsiByte(char c, TStringPieces& out)
{
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F)
        out.AddCode(byte);
    else
        out.AddQuoted(c);
}

// A value that is UTF-8 is written as Unicode text, unless it is `bytes`;
// one that is not holds bytes of a code page and is written with them raw,
// never mixed with #n codes, which the IDE would read as UTF-16 in the
// middle of that text.
std::vector<std::string> StringPieces(std::string_view value, bool bytes)
{
    TStringPieces pieces;
    if (!bytes && IsUtf8Text(value)) {
        for (std::size_t i = 0; i < value.size();) {
            pieces.BeginCharacter();
            i += EncodeCharacter(value, i, pieces);
        }
    } else {
        for (char c : value) {
            pieces.BeginCharacter();
            EncodeAnsiByte(c, pieces);
        }
    }
    return pieces.Finish();
}

std::vector<std::string> WritablePieces(std::string_view value, const TLayout& layout, bool bytes = false)
{
    CheckWritableString(value, layout);
    return StringPieces(value, bytes);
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

// A string value after "Name =" in its pieces (see FormatStringValue).
std::string PiecesValue(const std::vector<std::string>& pieces, const TLayout& layout)
{
    if (pieces.size() == 1)
        return " " + pieces.front();
    std::string indent = layout.Indent + "  ";
    return " " + layout.LineBreak + indent + JoinPieces(pieces, indent, layout);
}

// Appends what is written to a string.
class TStringSink final : public TByteSink {
public:
    explicit TStringSink(std::string& out)
        : FOut(out)
    {
    }
    void Write(std::string_view bytes) override { FOut.append(bytes); }

private:
    std::string& FOut;
};

// Compares what is written with a text, keeping none of it.
class TMatchSink final : public TByteSink {
public:
    explicit TMatchSink(std::string_view text)
        : FRest(text)
    {
    }
    void Write(std::string_view bytes) override
    {
        FSame = FSame && FRest.starts_with(bytes);
        if (FSame)
            FRest.remove_prefix(bytes.size());
    }
    bool Matched() const { return FSame && FRest.empty(); }

private:
    std::string_view FRest;
    bool FSame = true;
};

// A list's value line by line, so that a list of millions of lines is
// never held as one text.
void WriteStringsValue(const TStrings& lines, const TLayout& layout, TByteSink& out)
{
    const std::string indent = layout.Indent + "  ";
    std::string text;
    out.Write(" (");
    for (const std::string& line : lines) {
        text = layout.LineBreak;
        text += indent;
        text += JoinPieces(WritablePieces(line, layout), indent, layout);
        out.Write(text);
    }
    out.Write(")");
}

std::string FormatStringsValue(const TStrings& lines, const TLayout& layout)
{
    std::string out;
    TStringSink sink(out);
    WriteStringsValue(lines, layout, sink);
    return out;
}

std::string FormatFloat(double value)
{
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    assert(ec == std::errc());
    return std::string(buffer, end);
}

std::string FormatEnumeration(std::int64_t v, const TTypeInfo& type)
{
    if (v >= 0 && v < std::int64_t(type.EnumNames.size()))
        return " " + type.EnumNames[v];
    return " " + IntToStr(v);
}

std::string FormatSet(std::int64_t mask, const TTypeInfo& type)
{
    std::string out = " [";
    for (std::size_t i = 0; i < type.EnumNames.size() && i < 64; ++i)
        if (mask & (std::int64_t(1) << i))
            out += (out.size() > 2 ? ", " : "") + type.EnumNames[i];
    return out + "]";
}

// An integer by the name of its constant where the type has one (clRed).
std::string FormatInteger(std::int64_t v, const TTypeInfo& type)
{
    for (const auto& [name, value] : type.IdentConsts)
        if (value == v)
            return " " + name;
    return " " + IntToStr(v);
}

std::string FormatCollection(const TCollection& collection, const TLayout& layout);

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
        for (const TPublishedPath& path : ListPublished(item)) {
            std::string line = PropertyLine(item, path, propLayout);
            if (!line.empty())
                out += layout.LineBreak + line;
        }
        out += layout.LineBreak + itemIndent + "end";
    }
    return out + ">";
}

// The text format: a value after "Name =", a property on a line of its own.
class TTextSyntax : public TFormSyntax {
public:
    TProduceBytes Value(const TTarget& target, const TPropNode&, const TLayout& layout) const override
    {
        if (target.Prop)
            return Bytes(FormatValue(target, layout).value_or(std::string()));
        for (const std::string& line : *target.Lines)
            CheckWritableString(line, layout);
        return [&lines = *target.Lines, layout](TByteSink& out) { WriteStringsValue(lines, layout, out); };
    }
    std::string Collection(const TCollection& collection, const TLayout& layout) const override
    {
        return " " + FormatCollection(collection, layout);
    }
    std::string Property(TPersistent& host, const TPublishedPath& path, const TLayout& layout) const override
    {
        return PropertyLine(host, path, layout);
    }
    std::string Insertion(
        const TAnchor& anchor, const std::string& line, const TLayout& layout) const override;
    TPatch Rename(const TObjectNode& node, const std::string& name, const TLayout&) const override
    {
        return { node.NameBegin, node.ClassBegin, Bytes(name.empty() ? std::string() : name + ": ") };
    }
};

// Before the first token of a line: a line of its own; before a token
// inside a line: the property without its indentation, then a line break.
std::string TTextSyntax::Insertion(
    const TAnchor& anchor, const std::string& line, const TLayout& layout) const
{
    if (anchor.LineStart)
        return line + layout.LineBreak;
    return line.substr(line.find_first_not_of(" \t")) + layout.LineBreak;
}

} // namespace

void CheckWritableString(std::string_view value, const TLayout& layout)
{
    if (layout.FileName && value.size() > MaxFormStringLength)
        throw EFormFileError(*layout.FileName, 0, 0,
            "cannot write " + layout.Subject + ": string longer than " + std::to_string(MaxFormStringLength)
                + " bytes");
}

TProduceBytes Bytes(std::string bytes)
{
    return [bytes = std::move(bytes)](TByteSink& out) { out.Write(bytes); };
}

std::string FormatStringValue(std::string_view value, const TLayout& layout)
{
    return PiecesValue(WritablePieces(value, layout), layout);
}

std::string FormatByteStringValue(std::string_view bytes, const TLayout& layout)
{
    return PiecesValue(WritablePieces(bytes, layout, true), layout);
}

const TFormSyntax& TextSyntax()
{
    static const TTextSyntax syntax;
    return syntax;
}

namespace {

// How a target's value is read, kept and written.
enum class TValueShape { String, Ordinal, Float, CanonicalText, None };

TValueShape ShapeOf(const TTarget& target)
{
    if (!target.Prop)
        return TValueShape::CanonicalText;
    switch (target.Prop->Kind()) {
    case TTypeKind::tkString:
    case TTypeKind::tkLString:
    case TTypeKind::tkWString:
    case TTypeKind::tkMethod:
        return TValueShape::String;
    case TTypeKind::tkEnumeration:
    case TTypeKind::tkSet:
    case TTypeKind::tkInteger:
    case TTypeKind::tkInt64:
    case TTypeKind::tkChar:
    case TTypeKind::tkWChar:
        return TValueShape::Ordinal;
    case TTypeKind::tkFloat:
        return TValueShape::Float;
    case TTypeKind::tkClass:
        // A TStrings is written as "Name.Strings", a font property by property.
        return target.Collection ? TValueShape::CanonicalText : TValueShape::None;
    case TTypeKind::tkUnknown:
        break;
    }
    return TValueShape::None;
}

// The value of a string, ordinal or float property, through its getter.
TRecordedValue ReadScalar(const TTarget& target, TValueShape shape)
{
    const TPersistent& holder = *target.Holder;
    const TPropInfo& prop = *target.Prop;
    TRecordedValue value;
    value.Type = prop.PropType;
    if (shape == TValueShape::String)
        value.Text = prop.GetStr(holder);
    else if (shape == TValueShape::Ordinal)
        value.Ord = prop.GetOrd(holder);
    else
        value.Float = prop.GetFloat(holder);
    return value;
}

// The text of a string, ordinal or float value of its type.
std::string FormatScalar(const TRecordedValue& value, const TLayout& layout)
{
    const TTypeInfo& type = *value.Type;
    switch (type.Kind) {
    case TTypeKind::tkMethod:
        return " " + (value.Text.empty() ? std::string("nil") : value.Text);
    case TTypeKind::tkEnumeration:
        return FormatEnumeration(value.Ord, type);
    case TTypeKind::tkSet:
        return FormatSet(value.Ord, type);
    case TTypeKind::tkInteger:
    case TTypeKind::tkInt64:
    case TTypeKind::tkChar:
    case TTypeKind::tkWChar:
        return FormatInteger(value.Ord, type);
    case TTypeKind::tkFloat:
        return " " + FormatFloat(value.Float);
    default:
        return FormatStringValue(value.Text, layout);
    }
}

// Equal values of one type have one text; unequal ones may share it (bits
// of a set beyond its elements, a float's -0).
bool SameScalar(const TRecordedValue& a, const TRecordedValue& b)
{
    return a.Type == b.Type && a.Ord == b.Ord
        && std::bit_cast<std::uint64_t>(a.Float) == std::bit_cast<std::uint64_t>(b.Float) && a.Text == b.Text;
}

// The recorded value's canonical text; `scratch` holds it where it is formatted.
std::string_view CanonicalTextOf(const TRecordedValue& recorded, std::string& scratch)
{
    if (recorded.IsCanonicalText)
        return recorded.Text;
    scratch = FormatScalar(recorded, CanonicalLayout);
    return scratch;
}

} // namespace

std::optional<std::string> FormatValue(const TTarget& target, const TLayout& layout)
{
    const TValueShape shape = ShapeOf(target);
    if (shape == TValueShape::None)
        return std::nullopt;
    if (shape != TValueShape::CanonicalText)
        return FormatScalar(ReadScalar(target, shape), layout);
    if (!target.Prop)
        return FormatStringsValue(*target.Lines, layout);
    return " " + FormatCollection(*target.Collection, layout);
}

std::optional<TRecordedValue> RecordValue(const TTarget& target)
{
    const TValueShape shape = ShapeOf(target);
    if (shape == TValueShape::None)
        return std::nullopt;
    if (shape != TValueShape::CanonicalText)
        return ReadScalar(target, shape);
    TRecordedValue value;
    value.Type = target.Prop ? target.Prop->PropType : nullptr;
    value.IsCanonicalText = true;
    value.Text = *FormatValue(target, CanonicalLayout);
    return value;
}

std::optional<bool> ValueMatches(const TTarget& target, const TRecordedValue& recorded)
{
    const TValueShape shape = ShapeOf(target);
    if (shape == TValueShape::None)
        return std::nullopt;
    std::string scratch;
    if (shape != TValueShape::CanonicalText) {
        const TRecordedValue value = ReadScalar(target, shape);
        if (!recorded.IsCanonicalText && SameScalar(value, recorded))
            return true;
        return FormatScalar(value, CanonicalLayout) == CanonicalTextOf(recorded, scratch);
    }
    if (target.Prop)
        return *FormatValue(target, CanonicalLayout) == CanonicalTextOf(recorded, scratch);
    TMatchSink match(CanonicalTextOf(recorded, scratch));
    WriteStringsValue(*target.Lines, CanonicalLayout, match);
    return match.Matched();
}

TFormWriter::TFormWriter(const std::string& fileName, std::string lineBreak, const TFormSyntax& syntax)
    : FFileName(fileName)
    , FLineBreak(std::move(lineBreak))
    , FSyntax(syntax)
{
}

TLayout TFormWriter::LayoutFor(std::string indent, const std::string& subject) const
{
    return { std::move(indent), FLineBreak, &FFileName, subject };
}

void TFormWriter::WriteObject(const TObjectNode& node)
{
    const std::string& name = node.Component->Name();
    if (name != node.NameAsRead)
        FPatches.push_back(FSyntax.Rename(node, name, LayoutFor({}, "the name of " + node.NameAsRead)));
    WriteHost(*node.Component, node, name);
}

void TFormWriter::Insert(const TAnchor& anchor, const std::string& property)
{
    FPatches.push_back(
        { anchor.Offset, anchor.Offset, Bytes(FSyntax.Insertion(anchor, property, LayoutFor({}, {}))) });
}

namespace {

// A published property the file does not mention and whose value changed
// since reading, as the line to add.
struct TPendingLine {
    int Order;
    std::string Line;
};

// For each property of the file, the published position of its first part
// (-1 when nobody publishes it).
std::vector<int> PublishedOrders(const TPersistent& host, const THostNode& node)
{
    std::vector<const TPropInfo*> all = host.ClassType().AllProps();
    std::unordered_map<std::string, int> order;
    for (std::size_t i = 0; i < all.size(); ++i)
        order.emplace(AnsiLowerCase(all[i]->Name), int(i));
    std::vector<int> orders;
    for (const TPropNode& prop : node.Props) {
        auto it = order.find(AnsiLowerCase(FirstPathPart(prop.Path)));
        orders.push_back(it == order.end() ? -1 : it->second);
    }
    return orders;
}

} // namespace

void TFormWriter::WriteHost(TPersistent& host, const THostNode& node, const std::string& owner)
{
    std::vector<TPendingLine> pending;
    for (const TUnlisted& unlisted : node.Unlisted) {
        std::optional<TTarget> target = Resolve(host, unlisted.Path.Path);
        const std::optional<bool> same = target ? ValueMatches(*target, unlisted.Value) : std::nullopt;
        if (same && !*same)
            pending.push_back({ unlisted.Path.Order,
                FSyntax.Property(
                    host, unlisted.Path, LayoutFor(node.Indent, owner + "." + unlisted.Path.Path)) });
    }
    // A new property goes before the first one the file has that is published after it.
    std::vector<int> orders = pending.empty() ? std::vector<int>() : PublishedOrders(host, node);
    std::size_t next = 0;
    for (std::size_t i = 0; i < node.Props.size(); ++i) {
        if (!pending.empty() && orders[i] >= 0)
            while (next < pending.size() && pending[next].Order < orders[i])
                Insert(node.Props[i].Line, pending[next++].Line);
        WriteProp(host, node.Props[i], owner);
    }
    while (next < pending.size())
        Insert(node.PropsEnd, pending[next++].Line);
}

void TFormWriter::WriteProp(TPersistent& host, const TPropNode& prop, const std::string& owner)
{
    if (prop.Binding == TBinding::None)
        return;
    std::optional<TTarget> target = Resolve(host, prop.Path);
    if (!target)
        return;
    std::string subject = owner.empty() ? prop.Path : owner + "." + prop.Path;
    if (prop.Binding == TBinding::Value) {
        const std::optional<bool> same = ValueMatches(*target, prop.Value);
        // A property the file gives more than once ("Width = 4" then
        // "Width = 1") has one value read for every line: each line is
        // unchanged while that is.
        if (same && !*same)
            FPatches.push_back({ prop.EqualsEnd, prop.ValueEnd,
                FSyntax.Value(*target, prop, LayoutFor(prop.Indent, subject)) });
        return;
    }
    if (target->Collection)
        WriteCollection(*target->Collection, prop, subject);
}

void TFormWriter::WriteCollection(TCollection& collection, const TPropNode& prop, const std::string& subject)
{
    if (std::size_t(collection.Count()) != prop.Items.size()) {
        FPatches.push_back({ prop.EqualsEnd, prop.ValueEnd,
            Bytes(FSyntax.Collection(collection, LayoutFor(prop.Indent, subject))) });
        return;
    }
    for (std::size_t i = 0; i < prop.Items.size(); ++i)
        WriteHost(*collection.Items(int(i)), prop.Items[i], subject + "[" + std::to_string(i) + "]");
}

std::string TFormWriter::Render(std::string_view text) const
{
    std::string out;
    out.reserve(text.size());
    TStringSink sink(out);
    Render(text, sink);
    return out;
}

void TFormWriter::Render(std::string_view text, TByteSink& out) const
{
    std::size_t pos = 0;
    for (const TPatch& patch : FPatches) {
        assert(patch.Begin >= pos && patch.End >= patch.Begin && "patches come in file order");
        out.Write(text.substr(pos, patch.Begin - pos));
        patch.Produce(out);
        pos = patch.End;
    }
    out.Write(text.substr(pos));
}

} // namespace vcl::formfile
