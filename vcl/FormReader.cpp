#include "FormReader.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

#include "Controls.h"
#include "FormClasses.h"
#include "FormWriter.h"
#include "Forms.h"
#include "GenericClasses.h"
#include "Menus.h"

namespace vcl::formfile {

namespace {

int IndexOfName(const std::vector<std::string>& names, std::string_view name)
{
    for (std::size_t i = 0; i < names.size(); ++i)
        if (SameName(names[i], name))
            return int(i);
    return -1;
}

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

bool IsSymbolValue(const TValue& value, const char* symbol)
{
    return value.Kind == TTokenKind::Symbol && value.Text == symbol;
}

// Whether FormatValue writes the target: every kind but an object that is
// not a collection (a font is written property by property).
bool HasTextForm(const TTarget& target)
{
    if (!target.Prop)
        return true;
    TTypeKind kind = target.Prop->Kind();
    return kind != TTypeKind::tkUnknown && (kind != TTypeKind::tkClass || target.Collection);
}

// The platform reads a collection listed twice into its last listing: the
// earlier listings are kept as text.
void KeepEarlierListingsAsText(THostNode& node)
{
    std::unordered_set<std::string> listed;
    for (auto prop = node.Props.rbegin(); prop != node.Props.rend(); ++prop)
        if (prop->Binding == TBinding::Collection && !listed.insert(AnsiLowerCase(prop->Path)).second)
            prop->Binding = TBinding::None;
}

// Records each value the file gives as it is once reading has finished
// (Loaded included), which the writer compares against: a value nobody
// changed since is written as read, whatever setters or Loaded did to it.
void RecordReadValues(TPersistent& host, THostNode& node)
{
    for (TPropNode& prop : node.Props) {
        if (prop.Binding != TBinding::Value)
            continue;
        std::optional<TTarget> target = Resolve(host, prop.Path);
        std::optional<std::string> value = target ? FormatValue(*target, CanonicalLayout) : std::nullopt;
        if (value)
            prop.Value = std::move(*value);
        else
            prop.Binding = TBinding::None;
    }
}

// Records the values of `host` the writer compares against: those of the
// file (RecordReadValues) and the published properties its part of the file
// does not mention; and does the same inside collections.
void Snapshot(TPersistent& host, THostNode& node)
{
    RecordReadValues(host, node);
    // Sorted, not hashed: a handful of short names, mostly without a heap copy.
    std::vector<std::string> mentioned;
    mentioned.reserve(node.Props.size());
    for (const TPropNode& prop : node.Props)
        mentioned.push_back(AnsiLowerCase(prop.Path));
    std::sort(mentioned.begin(), mentioned.end());
    for (TPublishedPath& path : ListPublished(host)) {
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

} // namespace

TFormReader::TFormReader(std::string_view text, const std::string& fileName, const TFormReadOptions& options)
    : FLex(text, fileName)
    , FOptions(options)
{
}

void TFormReader::EnterLevel(std::size_t offset)
{
    if (FDepth == MaxFormNesting)
        Fail(offset, "nested deeper than " + std::to_string(MaxFormNesting) + " levels");
    ++FDepth;
}

TAnchor TFormReader::AnchorOf(const TToken& tok) const
{
    return { tok.FirstOnLine ? tok.LineStart : tok.Begin, tok.FirstOnLine };
}

TComponent* TFormReader::MakeComponent(const TToken& header, const std::string& className, TComponent* owner)
{
    // The platform's own classes are always known to form files.
    static const bool standardClassesRegistered = (RegisterStandardClasses(), true);
    (void)standardClassesRegistered;
    const TClassInfo* info = FindClass(className);
    try {
        if (!owner) {
            if (info && info->CanCreate())
                FForm->Root.reset(info->CreateInstance(nullptr));
            else
                FForm->Root.reset(Create<TFileClass<TForm>>(nullptr, className));
            return FForm->Root.get();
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

// "Name: TClass", "TClass" or "Name: TClass [2]", after the keyword.
// `nameBegin` is where the name is, or would be written.
void TFormReader::ReadObjectHeader(std::string& name, std::size_t& nameBegin, TToken& classToken)
{
    FLex.Next();
    if (Tok().Kind != TTokenKind::Ident || IsReservedWord(Tok()))
        Fail(Tok().Begin, "component name or class name expected");
    nameBegin = Tok().Begin;
    classToken = Tok();
    FLex.Next();
    if (FLex.IsSymbol(':')) {
        name = classToken.Text;
        if (name.find('.') != std::string::npos)
            Fail(classToken.Begin, "invalid component name '" + name + "'");
        FLex.Next();
        if (Tok().Kind != TTokenKind::Ident || IsReservedWord(Tok()))
            Fail(Tok().Begin, "class name expected");
        classToken = Tok();
        FLex.Next();
    }
    if (FLex.IsSymbol('[')) {
        // An inherited form's position of the component among its siblings.
        FLex.Next();
        if (Tok().Kind != TTokenKind::Integer)
            Fail(Tok().Begin, "integer expected");
        FLex.Next();
        FLex.Expect(']', "']'");
    }
}

void TFormReader::PlaceComponent(
    TComponent* component, TComponent* enclosing, const std::string& name, std::size_t nameBegin)
{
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
    FForm->Components.push_back(component);
}

TComponent* TFormReader::ReadObject(TComponent* enclosing, TComponent* owner)
{
    TToken header = Tok();
    EnterLevel(header.Begin);
    std::string name;
    std::size_t nameBegin = 0;
    TToken classToken;
    ReadObjectHeader(name, nameBegin, classToken);
    TComponent* component = MakeComponent(header, classToken.Text, owner);
    if (!owner && FOptions.Designing)
        component->SetDesigning(true);
    PlaceComponent(component, enclosing, name, nameBegin);

    TObjectNode& node = FForm->Objects.emplace_back();
    node.Component = component;
    node.Enclosing = enclosing;
    node.HeaderBegin = header.Begin;
    node.NameBegin = nameBegin;
    node.ClassBegin = classToken.Begin;
    node.NameAsRead = name;
    TObjectNode* outer = FCurrentObject;
    FCurrentObject = &node;
    ReadProperties(component, node, FLex.HeaderIndent(header) + "  ");
    FCurrentObject = outer;

    // Nested objects belong to the root, or to the nearest frame.
    TComponent* childOwner = !owner || IsKeyword(header, "inline") ? component : owner;
    while (IsObjectKeyword(Tok()))
        ReadObject(component, childOwner);
    if (!IsKeyword(Tok(), "end"))
        Fail(Tok().Begin, "'end' expected");
    FLex.Next();
    LeaveLevel();
    return component;
}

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
    node.PropsEnd = AnchorOf(Tok());
    KeepEarlierListingsAsText(node);
}

std::string TFormReader::Describe(const TPropNode& prop) const
{
    const std::string& name = FCurrentObject ? FCurrentObject->NameAsRead : std::string();
    return name.empty() ? prop.Path : name + "." + prop.Path;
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
    prop.EqualsEnd = Tok().End;
    FLex.Next();

    std::optional<TTarget> target = host ? Resolve(*host, prop.Path) : std::nullopt;
    if (FLex.IsSymbol('<')) {
        if (target && !target->Collection)
            Fail(Tok().Begin, "invalid value for " + Describe(prop) + ": not a collection");
        ReadCollection(target ? target->Collection : nullptr, prop);
        if (target)
            prop.Binding = TBinding::Collection;
        node.Props.push_back(std::move(prop));
        return;
    }
    TValue value = ReadValue();
    prop.ValueEnd = FLex.PrevEnd();

    if (!target && host && value.Kind == TTokenKind::String && prop.Path.find('.') == std::string::npos)
        if (auto* generic = dynamic_cast<IFileClass*>(host)) {
            generic->FileProps().Add(prop.Path);
            target = Resolve(*host, prop.Path);
        }
    if (target && Assign(*target, value, prop) && HasTextForm(*target))
        prop.Binding = TBinding::Value;
    node.Props.push_back(std::move(prop));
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
        value.Text = std::move(FLex.Token().Text);
        FLex.Next();
        return value;
    case TTokenKind::Symbol:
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
    EnterLevel(Tok().Begin);
    FLex.Next();
    while (!FLex.IsSymbol(')')) {
        if (Tok().Kind == TTokenKind::Eof || IsReservedWord(Tok()))
            Fail(Tok().Begin, "')' expected");
        value.Items.push_back(ReadValue());
    }
    FLex.Next();
    LeaveLevel();
}

void TFormReader::ReadCollection(TCollection* collection, TPropNode& prop)
{
    if (collection)
        collection->Clear();
    FLex.Next();
    while (IsKeyword(Tok(), "item")) {
        EnterLevel(Tok().Begin);
        TItemNode item;
        std::string itemIndent = Tok().FirstOnLine ? FLex.HeaderIndent(Tok()) : prop.Indent + "  ";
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
    prop.ValueEnd = Tok().End;
    FLex.Next();
}

// ---- Assigning a value to the property the file names

void TFormReader::FailInvalid(std::size_t at, const TPropNode& prop, const std::string& expected) const
{
    Fail(at, "invalid value for " + Describe(prop) + ": " + expected);
}

void TFormReader::RequireSetter(bool hasSetter, const TPropNode& prop) const
{
    if (!hasSetter)
        Fail(prop.NameBegin, "property " + Describe(prop) + " is read-only");
}

bool TFormReader::Assign(const TTarget& target, const TValue& value, const TPropNode& prop)
{
    try {
        return AssignKind(target, value, prop);
    } catch (const EFormFileError&) {
        throw;
    } catch (const Exception& e) {
        Fail(prop.NameBegin, "error reading " + Describe(prop) + ": " + e.Message());
    }
}

bool TFormReader::AssignKind(const TTarget& target, const TValue& value, const TPropNode& prop)
{
    if (!target.Prop) {
        AssignLines(*target.Lines, value, prop);
        return true;
    }
    TPersistent& holder = *target.Holder;
    const TPropInfo& p = *target.Prop;
    switch (p.Kind()) {
    case TTypeKind::tkString:
    case TTypeKind::tkLString:
    case TTypeKind::tkWString:
        AssignString(holder, p, value, prop);
        return true;
    case TTypeKind::tkMethod:
        AssignMethod(holder, p, value, prop);
        return true;
    case TTypeKind::tkEnumeration:
        AssignEnumeration(holder, p, value, prop);
        return true;
    case TTypeKind::tkSet:
        AssignSet(holder, p, value, prop);
        return true;
    case TTypeKind::tkInteger:
    case TTypeKind::tkInt64:
    case TTypeKind::tkChar:
    case TTypeKind::tkWChar:
        AssignOrdinal(holder, p, value, prop);
        return true;
    case TTypeKind::tkFloat:
        AssignFloat(holder, p, value, prop);
        return true;
    case TTypeKind::tkClass:
        // A reference to another component by name; kept as text, not resolved.
        if (value.Kind == TTokenKind::Ident)
            return false;
        FailInvalid(value.Begin, prop, "object property");
    case TTypeKind::tkUnknown:
        break;
    }
    return false;
}

void TFormReader::AssignLines(TStrings& lines, const TValue& value, const TPropNode& prop)
{
    if (!IsSymbolValue(value, "("))
        FailInvalid(value.Begin, prop, "list of strings expected");
    for (const TValue& line : value.Items)
        if (line.Kind != TTokenKind::String)
            FailInvalid(line.Begin, prop, "string expected");
    lines.Clear();
    for (const TValue& line : value.Items)
        lines.Add(line.Text);
}

void TFormReader::AssignString(
    TPersistent& holder, const TPropInfo& p, const TValue& value, const TPropNode& prop)
{
    if (value.Kind != TTokenKind::String)
        FailInvalid(value.Begin, prop, "string expected");
    RequireSetter(bool(p.SetStr), prop);
    p.SetStr(holder, value.Text);
}

void TFormReader::AssignMethod(
    TPersistent& holder, const TPropInfo& p, const TValue& value, const TPropNode& prop)
{
    if (value.Kind != TTokenKind::Ident)
        FailInvalid(value.Begin, prop, "event handler name expected");
    RequireSetter(bool(p.SetStr), prop);
    p.SetStr(holder, SameName(value.Text, "nil") ? std::string() : value.Text);
}

void TFormReader::AssignEnumeration(
    TPersistent& holder, const TPropInfo& p, const TValue& value, const TPropNode& prop)
{
    const TTypeInfo& type = *p.PropType;
    int index = value.Kind == TTokenKind::Ident ? IndexOfName(type.EnumNames, value.Text) : -1;
    if (index < 0)
        FailInvalid(value.Begin, prop, type.Name + " value expected");
    RequireSetter(bool(p.SetOrd), prop);
    p.SetOrd(holder, index);
}

void TFormReader::AssignSet(
    TPersistent& holder, const TPropInfo& p, const TValue& value, const TPropNode& prop)
{
    const TTypeInfo& type = *p.PropType;
    if (!IsSymbolValue(value, "["))
        FailInvalid(value.Begin, prop, "set expected");
    std::int64_t mask = 0;
    for (const TValue& element : value.Items) {
        std::int64_t bit
            = element.Kind == TTokenKind::Integer ? element.Int : IndexOfName(type.EnumNames, element.Text);
        if (bit < 0 || bit >= 64)
            FailInvalid(element.Begin, prop, "not an element of " + type.Name);
        mask |= std::int64_t(1) << bit;
    }
    RequireSetter(bool(p.SetOrd), prop);
    p.SetOrd(holder, mask);
}

void TFormReader::AssignOrdinal(
    TPersistent& holder, const TPropInfo& p, const TValue& value, const TPropNode& prop)
{
    const TTypeInfo& type = *p.PropType;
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
        FailInvalid(value.Begin, prop, "integer expected");
    // SetOrd would cut it to the field's width: Charset = 256 would read as 0.
    if (*number < p.MinValue || *number > p.MaxValue)
        FailInvalid(value.Begin, prop,
            std::to_string(*number) + " is out of range " + std::to_string(p.MinValue) + ".."
                + std::to_string(p.MaxValue));
    RequireSetter(bool(p.SetOrd), prop);
    p.SetOrd(holder, *number);
}

void TFormReader::AssignFloat(
    TPersistent& holder, const TPropInfo& p, const TValue& value, const TPropNode& prop)
{
    if (value.Kind != TTokenKind::Float && value.Kind != TTokenKind::Integer)
        FailInvalid(value.Begin, prop, "number expected");
    RequireSetter(bool(p.SetFloat), prop);
    p.SetFloat(holder, value.Kind == TTokenKind::Float ? value.Float : double(value.Int));
}

// ---- The whole file

void TFormReader::RunLoaded(TReadForm& form)
{
    for (std::size_t i = 0; i < form.Components.size(); ++i) {
        try {
            form.Components[i]->Loaded();
        } catch (const Exception& e) {
            Fail(form.Objects[i].HeaderBegin,
                "error loading " + form.Objects[i].NameAsRead + ": " + e.Message());
        }
    }
}

void TFormReader::Read(TReadForm& form)
{
    FForm = &form;
    FLex.CheckLineLengths();
    FLex.Next();
    if (!IsObjectKeyword(Tok()))
        Fail(Tok().Begin, "'object', 'inherited' or 'inline' expected");
    ReadObject(nullptr, nullptr);
    if (Tok().Kind != TTokenKind::Eof)
        Fail(Tok().Begin, "end of file expected");
    RunLoaded(form);
    for (TObjectNode& node : form.Objects)
        Snapshot(*node.Component, node);
}

TFormValue TFormReader::ReadFileValue(const TPropNode& prop)
{
    FLex.Seek(prop.EqualsEnd);
    if (FLex.IsSymbol('<')) {
        TFormValue value;
        value.Kind = TFormValue::TKind::Collection;
        return value;
    }
    return FormValueOf(ReadValue());
}

} // namespace vcl::formfile
