/*
 * Parses a binary form by recursive descent: every read goes through FCursor, and what is read
 * goes to the inherited builder, which makes the components and binds the values. An object is a
 * header, its properties and its child objects; both lists end in a zero byte, which is peeked at
 * first and then consumed by the loop's owner. Alongside the live components, offsets are kept in
 * nodes (THostNode, TPropNode, TItemNode), so that a value can be found in the file again.
 * ReadFileValue relies on those offsets and so needs a completed Read.
 */
#include "FormBinaryReader.h"

namespace vcl::formfile {

TBinaryFormReader::TBinaryFormReader(
    std::string_view data, const std::string& fileName, TReadForm& form, const TFormReadOptions& options)
    : TFormBuilder(form, options)
    , FCursor(data, fileName)
    , FCodePage(options.CodePage.value_or(0))
{
}

TBinaryLayout TBinaryFormReader::Read()
{
    TBinaryLayout layout = FCursor.ReadStart();
    ReadObject(nullptr, nullptr);
    // Checked before Finish, so a file with trailing bytes fails without reaching that step.
    if (!FCursor.AtEnd())
        Fail(FCursor.Pos(), "data after the end of the form");
    Finish();
    return layout;
}

TFormValue TBinaryFormReader::ReadFileValue(const TPropNode& prop)
{
    FCursor.Seek(prop.EqualsEnd);
    // A collection is reported by its kind alone, without items; ReadValue would reject its tag.
    if (TBinaryTag(FCursor.PeekByte()) == TBinaryTag::Collection) {
        TFormValue value;
        value.Kind = TFormValue::TKind::Collection;
        return value;
    }
    return FileValueOf(ReadValue());
}

// [prefix byte, child position] class name, component name.
TObjectHeader TBinaryFormReader::ReadObjectHeader()
{
    TObjectHeader header;
    header.HeaderBegin = FCursor.Pos();
    std::uint8_t first = FCursor.PeekByte();
    // The first byte is either a prefix or the length of the class name. It is peeked at, so that
    // without the mask bits it is still there for ReadShortString.
    if ((first & BinaryPrefixMask) == BinaryPrefixMask) {
        FCursor.ReadByte();
        // The child position is read just to move the cursor past it; the number is dropped.
        if (first & BinaryFlagChildPos)
            ReadInteger();
        // Inline wins where both flags are set.
        header.Kind = first & BinaryFlagInline ? TObjectKind::Inline
            : first & BinaryFlagInherited      ? TObjectKind::Inherited
                                               : TObjectKind::Object;
    }
    header.ClassBegin = FCursor.Pos();
    header.ClassName = FCursor.ReadShortString();
    // A child without a prefix cannot get here with an empty name, as ReadObject takes a leading
    // zero byte for the end of the children. That leaves the root and prefixed objects.
    if (header.ClassName.empty())
        Fail(header.ClassBegin, "class name expected");
    header.NameBegin = FCursor.Pos();
    header.Name = FCursor.ReadShortString();
    // An empty name passes; one with a dot does not.
    if (header.Name.find('.') != std::string::npos)
        Fail(header.NameBegin, "invalid component name '" + header.Name + "'");
    return header;
}

// Whether the object's own properties, up to its first collection, state
// one that only a form has; the cursor comes back to where it was.
bool TBinaryFormReader::StatesFormProperty()
{
    const std::size_t start = FCursor.Pos();
    bool found = false;
    while (!found && FCursor.PeekByte() != 0) {
        found = IsFormOnlyProperty(FCursor.ReadShortString());
        // ReadValue fails on a collection tag, so the scan has to stop here rather than step over
        // it.
        if (TBinaryTag(FCursor.PeekByte()) == TBinaryTag::Collection)
            break;
        ReadValue();
    }
    // ReadProperties has yet to read the same properties, so the cursor must go back even when one
    // was found.
    FCursor.Seek(start);
    return found;
}

void TBinaryFormReader::ReadObject(TComponent* enclosing, TComponent* owner)
{
    EnterLevel(FCursor.Pos());
    TObjectHeader header = ReadObjectHeader();
    // Only the root has no owner. The scan has to run while the cursor is at the first property
    // and before BeginObject, which takes the header.
    if (!owner)
        header.ShowsForm = StatesFormProperty();
    // Fetched before BeginObject starts the new node, and handed to EndObjectProperties once the
    // properties are read.
    TObjectNode* outer = CurrentObject();
    TObjectNode& node = BeginObject(header, enclosing, owner);
    ReadProperties(node.Component, node);
    EndObjectProperties(outer);
    TComponent* childOwner = ChildOwner(header, node.Component, owner);
    while (FCursor.PeekByte() != 0)
        ReadObject(node.Component, childOwner);
    FCursor.ReadByte();
    LeaveLevel();
}

void TBinaryFormReader::ReadProperties(TPersistent* host, THostNode& node)
{
    while (FCursor.PeekByte() != 0)
        ReadProperty(host);
    // Taken before the zero byte is consumed, so the offset is that of the terminator, where a
    // further property would go.
    node.PropsEnd = { FCursor.Pos(), true };
    FCursor.ReadByte();
    EndProperties(node);
}

void TBinaryFormReader::ReadProperty(TPersistent* host)
{
    TPropNode prop;
    prop.NameBegin = FCursor.Pos();
    prop.Line = { prop.NameBegin, true };
    prop.Path = FCursor.ReadShortString();
    // In a binary file this is the offset of the value's tag. For a property "Left" of 8 at offset
    // 100, the length byte and four letters put it at 105; the Int8 tag and one byte put ValueEnd
    // at 107.
    prop.EqualsEnd = FCursor.Pos();
    if (TBinaryTag(FCursor.PeekByte()) == TBinaryTag::Collection) {
        ReadCollection(BindCollection(host, prop, FCursor.Pos()), prop);
    } else {
        TValue value = ReadValue();
        prop.ValueEnd = FCursor.Pos();
        BindValue(host, prop, std::move(value));
    }
    // The node is moved away here, so its offsets and items must be complete by now.
    AddProperty(std::move(prop));
}

// Items, each an optional order number, a list tag and its properties,
// until a null tag.
void TBinaryFormReader::ReadCollection(TCollection* collection, TPropNode& prop)
{
    FCursor.ReadByte();
    while (FCursor.PeekByte() != 0) {
        EnterLevel(FCursor.Pos());
        // The optional order number is skipped; items are kept in file order.
        if (IsIntegerTag(TBinaryTag(FCursor.PeekByte())))
            ReadInteger();
        std::size_t listAt = FCursor.Pos();
        if (TBinaryTag(FCursor.ReadByte()) != TBinaryTag::List)
            Fail(listAt, "collection item expected");
        TItemNode item;
        // Without a collection to fill, the item is still parsed with a null host, which keeps the
        // cursor in step and the node tree complete.
        ReadProperties(collection ? collection->Add() : nullptr, item);
        prop.Items.push_back(std::move(item));
        LeaveLevel();
    }
    FCursor.ReadByte();
    prop.ValueEnd = FCursor.Pos();
}

TValue TBinaryFormReader::ReadValue()
{
    TValue value;
    value.Begin = FCursor.Pos();
    std::uint8_t tag = FCursor.ReadByte();
    // Tested on the raw byte, before it is cast to the enum that ReadTaggedValue switches on.
    if (tag > LastBinaryTag)
        Fail(value.Begin, "unknown value tag " + std::to_string(tag));
    ReadTaggedValue(TBinaryTag(tag), value);
    return value;
}

void TBinaryFormReader::ReadTaggedValue(TBinaryTag tag, TValue& value)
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
        ReadNumber(tag, value);
        return;
    case TBinaryTag::String:
    case TBinaryTag::LString:
    case TBinaryTag::Utf8String:
    case TBinaryTag::WString:
    case TBinaryTag::Ident:
    case TBinaryTag::Binary:
        ReadText(tag, value);
        return;
    case TBinaryTag::False:
    case TBinaryTag::True:
    case TBinaryTag::Nil:
        value.Kind = TTokenKind::Ident;
        value.Text = tag == TBinaryTag::False ? "False" : tag == TBinaryTag::True ? "True" : "nil";
        return;
    case TBinaryTag::List:
        ReadListItems(value);
        return;
    case TBinaryTag::Set:
        ReadSetItems(value);
        return;
    // A null tag here means a value is missing. Collections are handled by ReadProperty alone, so
    // one inside a list is an error.
    case TBinaryTag::Null:
    case TBinaryTag::Collection:
        break;
    }
    Fail(value.Begin, "value expected");
}

void TBinaryFormReader::ReadNumber(TBinaryTag tag, TValue& value)
{
    if (IsIntegerTag(tag)) {
        value.Kind = TTokenKind::Integer;
        value.Int = FCursor.ReadIntegerOf(tag);
    } else {
        value.Kind = TTokenKind::Float;
        value.Float = FCursor.ReadFloatOf(tag);
    }
}

void TBinaryFormReader::ReadText(TBinaryTag tag, TValue& value)
{
    std::size_t at = value.Begin;
    switch (tag) {
    case TBinaryTag::Ident:
        value.Kind = TTokenKind::Ident;
        value.Text = FCursor.ReadCountedString(1, at);
        if (value.Text.empty())
            Fail(at, "identifier expected");
        return;
    case TBinaryTag::Binary:
        value.Kind = TTokenKind::Binary;
        // Moves the cursor past the data; the bytes are not kept, so the value carries just its
        // kind.
        FCursor.ReadBinaryData(at);
        return;
    case TBinaryTag::WString:
        value.Kind = TTokenKind::String;
        value.Text = FCursor.ReadWideString(at);
        return;
    default:
        value.Kind = TTokenKind::String;
        // String has a one-byte count, LString and Utf8String a four-byte one. Utf8String skips
        // the code page conversion, since its bytes are UTF-8 already.
        value.Text = FCursor.ReadCountedString(tag == TBinaryTag::String ? 1 : 4, at);
        if (tag != TBinaryTag::Utf8String)
            value.Text = FCursor.CodePageText(std::move(value.Text), FCodePage, at);
        return;
    }
}

void TBinaryFormReader::ReadListItems(TValue& value)
{
    value.Kind = TTokenKind::Symbol;
    value.Text = "(";
    // Lists can hold lists through ReadValue, so each one counts as a level and deep nesting fails
    // instead of exhausting the stack.
    EnterLevel(value.Begin);
    while (FCursor.PeekByte() != 0)
        value.Items.push_back(ReadValue());
    FCursor.ReadByte();
    LeaveLevel();
}

void TBinaryFormReader::ReadSetItems(TValue& value)
{
    value.Kind = TTokenKind::Symbol;
    value.Text = "[";
    for (;;) {
        TValue element;
        element.Kind = TTokenKind::Ident;
        element.Begin = FCursor.Pos();
        element.Text = FCursor.ReadShortString();
        // The empty name is the set's zero terminator, already consumed by ReadShortString, so no
        // ReadByte follows as it does for lists.
        if (element.Text.empty())
            return;
        value.Items.push_back(std::move(element));
    }
}

std::int64_t TBinaryFormReader::ReadInteger()
{
    TValue value = ReadValue();
    // ReadObjectHeader calls this without looking at the tag, so the kind has to be tested here.
    if (value.Kind != TTokenKind::Integer)
        Fail(value.Begin, "integer expected");
    return value.Int;
}

} // namespace vcl::formfile
