/*
 * Reads the text grammar by recursive descent and hands what it finds to the inherited builder,
 * which supplies the components and binds the values. Read starts the lexer and reads the root
 * object; an object is a header, its properties and then its child objects, which go through the
 * same method. A method that reads a construct is entered on its first token and leaves the lexer
 * on the token after it. The offsets noted on the way are where the writer later patches the text;
 * an error ends the read by an exception.
 */
#include "FormReader.h"

namespace vcl::formfile {

TFormReader::TFormReader(
    std::string_view text, const std::string& fileName, TReadForm& form, const TFormReadOptions& options)
    : TFormBuilder(form, options)
    , FLex(text, fileName)
{
    // Set before Read asks for the first token. Without a code page the lexer keeps its 0 and
    // passes quoted bytes on as they are.
    if (options.CodePage)
        FLex.SetCodePage(*options.CodePage);
}

// For a token that starts its line the anchor is the line's start, so an inserted line lands above
// it with the indentation intact; inside a line it is the token itself, and the writer breaks the
// line there.
TAnchor TFormReader::AnchorOf(const TToken& tok) const
{
    return { tok.FirstOnLine ? tok.LineStart : tok.Begin, tok.FirstOnLine };
}

namespace {

// The kinds of bracket count alike: the look-ahead needs only the depth, and the real read reports
// a wrong pair.
int NestingChange(const TToken& tok)
{
    if (tok.Kind != TTokenKind::Symbol)
        return 0;
    switch (tok.Symbol) {
    case '(':
    case '[':
    case '<':
        return 1;
    case ')':
    case ']':
    case '>':
        return -1;
    default:
        return 0;
    }
}

} // namespace

// Runs between the header and the properties. An "end" inside "< item ... end >" stands at depth 1
// and does not stop the scan, and names in there are not the object's own.
bool TFormReader::StatesFormProperty()
{
    const TFormLexer::TMark mark = FLex.Mark();
    int depth = 0;
    bool found = false;
    std::string name; // the identifier just passed at the object's level
    while (!found && Tok().Kind != TTokenKind::Eof
        && (depth > 0 || !(IsObjectKeyword(Tok()) || IsKeyword(Tok(), "end")))) {
        // Tests the name passed in the round before, so it must come before `name` is replaced by
        // the current token.
        found = depth == 0 && FLex.IsSymbol('=') && IsFormOnlyProperty(name);
        name = depth == 0 && Tok().Kind == TTokenKind::Ident ? Tok().Text : std::string();
        depth += NestingChange(Tok());
        FLex.Next();
    }
    // ReadProperties has to see the same tokens again from the first property on.
    FLex.Return(mark);
    return found;
}

// "object Name: TClass", "inherited TClass" or "inline Name: TClass [2]".
TObjectHeader TFormReader::ReadObjectHeader()
{
    TObjectHeader header;
    header.Kind = IsKeyword(Tok(), "inline") ? TObjectKind::Inline
        : IsKeyword(Tok(), "inherited")      ? TObjectKind::Inherited
                                             : TObjectKind::Object;
    header.HeaderBegin = Tok().Begin;
    FLex.Next();
    if (Tok().Kind != TTokenKind::Ident || IsReservedWord(Tok()))
        Fail(Tok().Begin, "component name or class name expected");
    header.NameBegin = Tok().Begin;
    // Name or class is open until the next token: in "object Ok: TButton" the ':' makes "Ok" the
    // name, in "inherited TForm1" the identifier stays the class and the name is empty.
    TToken classToken = Tok();
    FLex.Next();
    if (FLex.IsSymbol(':')) {
        header.Name = classToken.Text;
        // The lexer takes a dotted identifier as one token, so a dotted name is refused here; a
        // class name may have dots.
        if (header.Name.find('.') != std::string::npos)
            Fail(classToken.Begin, "invalid component name '" + header.Name + "'");
        FLex.Next();
        if (Tok().Kind != TTokenKind::Ident || IsReservedWord(Tok()))
            Fail(Tok().Begin, "class name expected");
        classToken = Tok();
        FLex.Next();
    }
    header.ClassName = classToken.Text;
    header.ClassBegin = classToken.Begin;
    if (FLex.IsSymbol('[')) {
        // An inherited form's position of the component among its siblings.
        FLex.Next();
        if (Tok().Kind != TTokenKind::Integer)
            Fail(Tok().Begin, "integer expected");
        FLex.Next();
        FLex.Expect(']', "']'");
    }
    return header;
}

void TFormReader::ReadObject(TComponent* enclosing, TComponent* owner)
{
    EnterLevel(Tok().Begin);
    // A copy, because the keyword's indentation is needed after the lexer has moved past the
    // header.
    TToken keyword = Tok();
    TObjectHeader header = ReadObjectHeader();
    // Must precede BeginObject, which takes the finished header. The root is read with no owner.
    if (!owner)
        header.ShowsForm = StatesFormProperty();
    TObjectNode* outer = CurrentObject();
    // The node is still used while child objects are begun, so this reference must stay valid
    // across further BeginObject calls.
    TObjectNode& node = BeginObject(header, enclosing, owner);
    ReadProperties(node.Component, node, FLex.HeaderIndent(keyword) + "  ");
    EndObjectProperties(outer);
    TComponent* childOwner = ChildOwner(header, node.Component, owner);
    // Children follow the properties: a property after a child ends in "'end' expected".
    while (IsObjectKeyword(Tok()))
        ReadObject(node.Component, childOwner);
    if (!IsKeyword(Tok(), "end"))
        Fail(Tok().Begin, "'end' expected");
    FLex.Next();
    LeaveLevel();
}

// Serves objects and collection items. The indentation for added lines is that of the first
// property if it starts its line, else the default, two spaces deeper than the header. A null
// `host` still has its properties parsed.
void TFormReader::ReadProperties(TPersistent* host, THostNode& node, const std::string& defaultIndent)
{
    node.Indent = defaultIndent;
    bool first = true;
    while (Tok().Kind == TTokenKind::Ident && !IsObjectKeyword(Tok()) && !IsKeyword(Tok(), "end")) {
        if (first && Tok().FirstOnLine)
            node.Indent = FLex.HeaderIndent(Tok());
        first = false;
        ReadProperty(host, node);
    }
    // The first child or the "end": new properties that belong after all those in the file are
    // inserted here.
    node.PropsEnd = AnchorOf(Tok());
    EndProperties(node);
}

void TFormReader::ReadProperty(TPersistent* host, THostNode& node)
{
    TPropNode prop;
    prop.Path = Tok().Text;
    prop.NameBegin = Tok().Begin;
    prop.Line = AnchorOf(Tok());
    prop.Indent = Tok().FirstOnLine ? FLex.HeaderIndent(Tok()) : node.Indent;
    FLex.Next();
    if (!FLex.IsSymbol('='))
        Fail(Tok().Begin, "'=' expected");
    // EqualsEnd and ValueEnd bound what the writer replaces: in "Width = 4" that is " 4", with the
    // space.
    prop.EqualsEnd = Tok().End;
    FLex.Next();
    if (FLex.IsSymbol('<')) {
        ReadCollection(BindCollection(host, prop, Tok().Begin), prop);
    } else {
        TValue value = ReadValue();
        // The lexer already stands on the token after the value, hence the end of the previous
        // one.
        prop.ValueEnd = FLex.PrevEnd();
        BindValue(host, prop, std::move(value));
    }
    AddProperty(std::move(prop));
}

TValue TFormReader::ReadValue()
{
    TValue value;
    value.Kind = Tok().Kind;
    value.Begin = Tok().Begin;
    switch (Tok().Kind) {
    case TTokenKind::String:
        ReadStringValue(value);
        return value;
    case TTokenKind::Integer:
        value.Int = Tok().Int;
        FLex.Next();
        return value;
    case TTokenKind::Float:
        value.Float = Tok().Float;
        FLex.Next();
        return value;
    case TTokenKind::Binary:
        FLex.Next();
        return value;
    case TTokenKind::Ident:
        if (IsReservedWord(Tok()))
            break;
        // Moving empties the current token's text, so it comes after the reserved word test and
        // right before Next.
        value.Text = std::move(FLex.Token().Text);
        FLex.Next();
        return value;
    case TTokenKind::Symbol:
        // Sets and lists both have the kind Symbol; the text "[" or "(" tells them apart.
        value.Text = std::string(1, Tok().Symbol);
        if (FLex.IsSymbol('[')) {
            ReadSetValue(value);
            return value;
        }
        if (FLex.IsSymbol('(')) {
            ReadListValue(value);
            return value;
        }
        break;
    case TTokenKind::Eof:
        break;
    }
    Fail(Tok().Begin, "value expected");
}

// 'a' + 'b' + ...: the pieces joined, within MaxFormStringLength.
void TFormReader::ReadStringValue(TValue& value)
{
    value.Text = std::move(FLex.Token().Text);
    FLex.Next();
    while (FLex.IsSymbol('+')) {
        FLex.Next();
        if (Tok().Kind != TTokenKind::String)
            Fail(Tok().Begin, "string expected after '+'");
        // Checked before appending, so the error points at the piece that goes over the limit.
        if (value.Text.size() + Tok().Text.size() > MaxFormStringLength)
            Fail(Tok().Begin, "string longer than " + std::to_string(MaxFormStringLength) + " bytes");
        value.Text += Tok().Text;
        FLex.Next();
    }
}

void TFormReader::ReadSetValue(TValue& value)
{
    FLex.Next();
    while (!FLex.IsSymbol(']')) {
        // A comma is due before each element but the first: "[]" gives no items, and "[a,]" fails
        // at the "]".
        if (!value.Items.empty())
            FLex.Expect(',', "',' or ']'");
        if ((Tok().Kind != TTokenKind::Ident || IsReservedWord(Tok())) && Tok().Kind != TTokenKind::Integer)
            Fail(Tok().Begin, "set element expected");
        TValue element;
        element.Kind = Tok().Kind;
        element.Begin = Tok().Begin;
        element.Text = Tok().Text;
        element.Int = Tok().Int;
        value.Items.push_back(std::move(element));
        FLex.Next();
    }
    FLex.Next();
}

void TFormReader::ReadListValue(TValue& value)
{
    // Lists nest through ReadValue, so they count as levels; sets cannot nest and do not.
    EnterLevel(Tok().Begin);
    FLex.Next();
    while (!FLex.IsSymbol(')')) {
        if (Tok().Kind == TTokenKind::Eof || IsReservedWord(Tok()))
            Fail(Tok().Begin, "')' expected");
        // Elements have no separator: "(1 2)" is two items.
        value.Items.push_back(ReadValue());
    }
    FLex.Next();
    LeaveLevel();
}

void TFormReader::ReadCollection(TCollection* collection, TPropNode& prop)
{
    FLex.Next();
    while (IsKeyword(Tok(), "item")) {
        EnterLevel(Tok().Begin);
        TItemNode item;
        std::string itemIndent = Tok().FirstOnLine ? FLex.HeaderIndent(Tok()) : prop.Indent + "  ";
        // Items are added in file order, one per node, so the writer can pair them by index.
        // Without a collection the item is still parsed and its node kept.
        TCollectionItem* target = collection ? collection->Add() : nullptr;
        FLex.Next();
        ReadProperties(target, item, itemIndent + "  ");
        if (!IsKeyword(Tok(), "end"))
            Fail(Tok().Begin, "'end' expected");
        FLex.Next();
        prop.Items.push_back(std::move(item));
        LeaveLevel();
    }
    if (!FLex.IsSymbol('>'))
        Fail(Tok().Begin, "'item' or '>' expected");
    // The '>' is still current here, so its own end is taken, not PrevEnd.
    prop.ValueEnd = Tok().End;
    FLex.Next();
}

void TFormReader::Read()
{
    FLex.CheckLineLengths();
    FLex.Next();
    if (!IsObjectKeyword(Tok()))
        Fail(Tok().Begin, "'object', 'inherited' or 'inline' expected");
    ReadObject(nullptr, nullptr);
    if (Tok().Kind != TTokenKind::Eof)
        Fail(Tok().Begin, "end of file expected");
    // Comes last, so that text after the root object fails the read before the form is finished.
    Finish();
}

// Moves the lexer without putting it back, so it is for use after Read. A collection is reported
// by its kind alone, its items unread.
TFormValue TFormReader::ReadFileValue(const TPropNode& prop)
{
    FLex.Seek(prop.EqualsEnd);
    if (FLex.IsSymbol('<')) {
        TFormValue value;
        value.Kind = TFormValue::TKind::Collection;
        return value;
    }
    return FileValueOf(ReadValue());
}

} // namespace vcl::formfile
