/*
 * Builds live components from what a reader parses, and fills the nodes the writer later compares
 * against. Each object goes through BeginObject; its values go through BindValue or
 * BindCollection, wait in a list for their nesting level, and reach the node in EndProperties.
 * Assign picks a setter by the property's kind, after checking that the value fits it. Finish
 * comes last: it runs Loaded on the components and only then records their values.
 * FForm.Components and FForm.Objects grow in step, so one index serves both. Faults leave through
 * Fail, which ties them to an offset in the reader's file.
 */
#include "FormBuilder.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>

#include "Controls.h"
#include "FormClasses.h"
#include "FormWriter.h"
#include "Forms.h"
#include "GenericClasses.h"
#include "Menus.h"

namespace vcl::formfile {

namespace {

// The index found serves as the ordinal of an enumeration value or as the bit number of a set
// element. The result is -1 when no name matches, so callers must test for a negative before using
// it.
int IndexOfName(const std::vector<std::string>& names, std::string_view name)
{
    for (std::size_t i = 0; i < names.size(); ++i)
        if (SameName(names[i], name))
            return int(i);
    return -1;
}

// A set and a list are both of kind Symbol and differ only in Text, which holds the opening
// bracket.
bool IsSymbolValue(const TValue& value, const char* symbol)
{
    return value.Kind == TTokenKind::Symbol && value.Text == symbol;
}

// Whether FormatValue writes the target: every kind but an object that is
// not a collection (a font is written property by property).
bool HasTextForm(const TTarget& target)
{
    // A target without a property stands for the lines of a string list, which have a text form.
    if (!target.Prop)
        return true;
    TTypeKind kind = target.Prop->Kind();
    return kind != TTypeKind::tkUnknown && (kind != TTypeKind::tkClass || target.Collection);
}

// The platform reads a collection listed twice into its last listing: the
// earlier listings are kept as text.
void KeepEarlierListingsAsText(THostNode& node)
{
    // Going backwards, the first insert of a path is its last listing in the file. With Columns
    // listed second and fifth, the fifth is inserted and keeps its binding, while the second finds
    // the path taken and loses it. Paths are lowered first because the file may spell them in
    // different case.
    std::unordered_set<std::string> listed;
    for (auto prop = node.Props.rbegin(); prop != node.Props.rend(); ++prop)
        if (prop->Binding == TBinding::Collection && !listed.insert(AnsiLowerCase(prop->Path)).second)
            prop->Binding = TBinding::None;
}

// Records each value the file gives as it is once reading has finished
// (Loaded included), which the writer compares against: a value nobody
// changed since is written as read, whatever setters or Loaded did to it.
void RecordReadValues(TPersistent& host, THostNode& node, TPropLookup& lookup)
{
    for (TPropNode& prop : node.Props) {
        if (prop.Binding != TBinding::Value)
            continue;
        // The path is resolved again rather than kept from BindValue, since a setter or Loaded may
        // have replaced an object along it.
        std::optional<TTarget> target = Resolve(host, prop.Path, &lookup);
        std::optional<TRecordedValue> value = target ? RecordValue(*target) : std::nullopt;
        // A value that can no longer be found or recorded gives the writer nothing to compare
        // with, so its binding is dropped.
        if (value)
            prop.Value = std::move(*value);
        else
            prop.Binding = TBinding::None;
    }
}

// The paths a host's part of the file gives, looked up ignoring case
// without a lower-case copy of each: a few one by one, more by their
// folded hash, sorted.
class TMentionedPaths {
public:
    // With 16 properties every hash is 0 and Contains scans them all; with 17 the hashes are real
    // and it searches.
    explicit TMentionedPaths(const THostNode& node)
        : FHashed(node.Props.size() > ScannedPaths)
    {
        // The entries hold views into the paths of node.Props, so that list and its paths must
        // stay unchanged while this object is in use.
        FPaths.reserve(node.Props.size());
        for (const TPropNode& prop : node.Props)
            FPaths.push_back({ FHashed ? AnsiTextHash(prop.Path) : 0, prop.Path });
        // Without hashing all keys are equal and the order does not matter; with it, equal hashes
        // end up side by side, as Contains needs.
        std::sort(
            FPaths.begin(), FPaths.end(), [](const TEntry& a, const TEntry& b) { return a.Hash < b.Hash; });
    }
    bool Contains(std::string_view path) const
    {
        auto it = FPaths.begin();
        const std::uint64_t hash = FHashed ? AnsiTextHash(path) : 0;
        // Finds the first entry whose hash is not below the one sought. Unhashed lookups start at
        // the beginning instead.
        if (FHashed)
            it = std::lower_bound(FPaths.begin(), FPaths.end(), hash,
                [](const TEntry& e, std::uint64_t h) { return e.Hash < h; });
        // Walks the run of equal hashes, which is the whole list when nothing was hashed. The
        // names are still compared, because different paths can share a hash.
        for (; it != FPaths.end() && it->Hash == hash; ++it)
            if (it->Path.size() == path.size() && SameName(it->Path, path))
                return true;
        return false;
    }

private:
    static constexpr std::size_t ScannedPaths = 16;
    struct TEntry {
        std::uint64_t Hash;
        std::string_view Path;
    };
    bool FHashed;
    std::vector<TEntry> FPaths;
};

// Records the values of `host` the writer compares against: those of the
// file (RecordReadValues) and the published properties its part of the file
// does not mention; and does the same inside collections.
void Snapshot(TPersistent& host, THostNode& node, TPropLookup& lookup)
{
    RecordReadValues(host, node, lookup);
    // This takes in the properties whose binding is None as well, so a value kept only as text is
    // not recorded a second time as unlisted.
    const TMentionedPaths mentioned(node);
    VisitPublished(host, [&](const TPublishedPath& path, const TTarget& target) {
        if (mentioned.Contains(path.Path))
            return;
        if (std::optional<TRecordedValue> value = RecordValue(target))
            node.Unlisted.push_back({ path, std::move(*value) });
    });
    // An earlier listing of a collection has lost its Collection binding by now, so the live items
    // are matched with the last listing only.
    for (TPropNode& prop : node.Props) {
        if (prop.Binding != TBinding::Collection)
            continue;
        std::optional<TTarget> target = Resolve(host, prop.Path, &lookup);
        if (!target || !target->Collection)
            continue;
        // Setters or Loaded may have added or removed items, so only the pairs present on both
        // sides are recorded: three in the file and two alive give two.
        int count = std::min(target->Collection->Count(), int(prop.Items.size()));
        for (int i = 0; i < count; ++i)
            Snapshot(*target->Collection->Items(i), prop.Items[i], lookup);
    }
}

} // namespace

bool IsFormOnlyProperty(std::string_view name)
{
    // The whole name is compared, so a dotted path that merely begins with one of these does not
    // match.
    static constexpr std::string_view formOnly[] = { "Caption", "ClientHeight", "ClientWidth", "TextHeight",
        "BorderStyle", "BorderIcons", "FormStyle", "Position", "WindowState", "Menu", "KeyPreview" };
    for (std::string_view p : formOnly)
        if (AnsiSameText(p, name))
            return true;
    return false;
}

TFormValue FileValueOf(const TValue& value)
{
    using K = TFormValue::TKind;
    TFormValue out;
    // All three fields are copied whatever the kind; Kind tells the user which of them counts.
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
        // The bracket has done its work once the kind is chosen, so it is cleared and does not
        // show up as the value's text.
        out.Kind = value.Text == "[" ? K::Set : K::List;
        out.Text.clear();
        // Elements are reported as text, integers included: a set of 3 and akTop gives "3" and
        // "akTop".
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

TFormBuilder::TFormBuilder(TReadForm& form, const TFormReadOptions& options)
    : FForm(form)
    , FOptions(options)
{
}

void TFormBuilder::EnterLevel(std::size_t offset)
{
    // The test comes before the increment, so a refused level leaves FDepth as it was and needs no
    // LeaveLevel. FDepth also selects the pending property list, so every successful call must be
    // paired with LeaveLevel.
    if (FDepth == MaxFormNesting)
        Fail(offset, "nested deeper than " + std::to_string(MaxFormNesting) + " levels");
    ++FDepth;
}

TComponent* TFormBuilder::MakeComponent(const TObjectHeader& header, TComponent* owner)
{
    // The platform's own classes are always known to form files.
    static const bool standardClassesRegistered = (RegisterStandardClasses(), true);
    (void)standardClassesRegistered;
    const std::string& className = header.ClassName;
    // A registered class that can be created is preferred. Any other name gets a TFileClass over a
    // suitable base that carries the name from the file, so an unknown class is not an error.
    const TClassInfo* info = FindClass(className);
    try {
        if (!owner) {
            // Without an owner the new component is the root and FForm.Root holds it; the others
            // are created with their owner and returned as plain pointers.
            if (info && info->CanCreate())
                FForm.Root.reset(info->CreateInstance(nullptr));
            else if (header.ShowsForm)
                FForm.Root.reset(Create<TFileClass<TForm>>(nullptr, className));
            else
                FForm.Root.reset(Create<TFileClass<TCustomForm>>(nullptr, className));
            return FForm.Root.get();
        }
        if (info && info->CanCreate())
            return info->CreateInstance(owner);
        if (header.Kind == TObjectKind::Inline)
            return Create<TFileClass<TFrame>>(owner, className);
        return Create<TFileClass<TComponent>>(owner, className);
    } catch (const EFormFileError&) {
        // An error that already has its place in the file passes unchanged instead of being
        // wrapped again below.
        throw;
    } catch (const Exception& e) {
        Fail(header.HeaderBegin, "cannot create a " + className + ": " + e.Message());
    }
}

void TFormBuilder::PlaceComponent(TComponent* component, TComponent* enclosing, const TObjectHeader& header)
{
    // Loading is switched on before the name, the parent and any property is set, so that setters
    // can tell reading from a later change.
    component->SetLoading(true);
    try {
        component->SetName(header.Name);
    } catch (const Exception& e) {
        Fail(header.NameBegin, e.Message());
    }
    // The parent comes from the enclosing object, not from the owner: a button inside a panel is
    // owned by the form but has the panel as its parent. A control in something that is not a
    // TWinControl gets no parent.
    if (auto* control = dynamic_cast<TControl*>(component)) {
        if (auto* parent = dynamic_cast<TWinControl*>(enclosing))
            control->SetParent(parent);
    } else if (auto* item = dynamic_cast<TMenuItem*>(component)) {
        if (auto* menu = dynamic_cast<TMenu*>(enclosing))
            menu->Items()->Add(item);
        else if (auto* parentItem = dynamic_cast<TMenuItem*>(enclosing))
            parentItem->Add(item);
    }
    // Added only once naming and placing have succeeded; BeginObject appends the matching node
    // right after, which keeps both lists in step.
    FForm.Components.push_back(component);
}

TObjectNode& TFormBuilder::BeginObject(const TObjectHeader& header, TComponent* enclosing, TComponent* owner)
{
    TComponent* component = MakeComponent(header, owner);
    // Set on the root before it is named and before any other component exists.
    if (!owner && FOptions.Designing)
        component->SetDesigning(true);
    PlaceComponent(component, enclosing, header);
    // Objects is a deque, so appending leaves references to earlier nodes valid. The returned
    // reference and FCurrentObject depend on that while nested objects are added.
    TObjectNode& node = FForm.Objects.emplace_back();
    node.Component = component;
    node.Enclosing = enclosing;
    node.HeaderBegin = header.HeaderBegin;
    node.NameBegin = header.NameBegin;
    node.ClassBegin = header.ClassBegin;
    node.NameAsRead = header.Name;
    FCurrentObject = &node;
    return node;
}

TComponent* TFormBuilder::ChildOwner(const TObjectHeader& header, TComponent* component, TComponent* owner)
{
    // With Form1 holding a panel and an inline Frame1, a button in the panel belongs to Form1 and
    // a button in Frame1 belongs to Frame1.
    return !owner || header.Kind == TObjectKind::Inline ? component : owner;
}

void TFormBuilder::BindValue(TPersistent* host, TPropNode& prop, TValue&& value)
{
    std::optional<TTarget> target = host ? Resolve(*host, prop.Path, &FLookup) : std::nullopt;
    // A class made up for the file does not know its own properties, so an undotted string value
    // adds one, and the path is resolved again to reach it. Other kinds and dotted paths stay
    // unresolved.
    if (!target && host && value.Kind == TTokenKind::String && prop.Path.find('.') == std::string::npos)
        if (auto* generic = dynamic_cast<IFileClass*>(host)) {
            generic->FileProps().Add(prop.Path);
            target = Resolve(*host, prop.Path, &FLookup);
        }
    // The order matters: Assign must run even for a target without a text form, and HasTextForm
    // only decides the binding. Assign may move strings out of the value, so a caller that also
    // reports it must call FileValueOf first.
    if (target && Assign(*target, value, prop) && HasTextForm(*target))
        prop.Binding = TBinding::Value;
}

TCollection* TFormBuilder::BindCollection(TPersistent* host, TPropNode& prop, std::size_t at)
{
    std::optional<TTarget> target = host ? Resolve(*host, prop.Path, &FLookup) : std::nullopt;
    // The caller still has to read the items past, with no collection to put them in.
    if (!target)
        return nullptr;
    if (!target->Collection)
        Fail(at, "invalid value for " + Describe(prop) + ": not a collection");
    prop.Binding = TBinding::Collection;
    // Drops items made by the constructor or by an earlier listing, so the items line up by index
    // with those of this listing, as Snapshot expects.
    target->Collection->Clear();
    return target->Collection;
}

std::vector<TPropNode>& TFormBuilder::PendingProperties()
{
    // Growing the outer list moves the inner ones, so the reference returned holds only until a
    // deeper level asks for its list.
    if (FPendingProps.size() <= std::size_t(FDepth))
        FPendingProps.resize(std::size_t(FDepth) + 1);
    return FPendingProps[std::size_t(FDepth)];
}

void TFormBuilder::AddProperty(TPropNode&& prop)
{
    // Must be called at the host's own depth, after the levels opened for the property's value
    // have been left, or the property lands in another host's list.
    PendingProperties().push_back(std::move(prop));
}

void TFormBuilder::EndProperties(THostNode& node)
{
    std::vector<TPropNode>& pending = PendingProperties();
    // Moves the properties into a list allocated once at its final size; clear then empties the
    // pending list but keeps its buffer for the next host at this depth.
    node.Props.assign(std::make_move_iterator(pending.begin()), std::make_move_iterator(pending.end()));
    pending.clear();
    KeepEarlierListingsAsText(node);
}

void TFormBuilder::Finish()
{
    // Every Loaded runs before any value is recorded, because one component's Loaded may change
    // another component.
    RunLoaded();
    // Loaded may have freed components, and their classes with them.
    FLookup.Clear();
    for (TObjectNode& node : FForm.Objects)
        Snapshot(*node.Component, node, FLookup);
}

std::string TFormBuilder::Describe(const TPropNode& prop) const
{
    // Gives "Button1.Caption", or just "Caption" for an object without a name.
    const std::string& name = FCurrentObject ? FCurrentObject->NameAsRead : std::string();
    return name.empty() ? prop.Path : name + "." + prop.Path;
}

// ---- Assigning a value to the property the file names

void TFormBuilder::FailInvalid(std::size_t at, const TPropNode& prop, const std::string& expected) const
{
    Fail(at, "invalid value for " + Describe(prop) + ": " + expected);
}

void TFormBuilder::RequireSetter(bool hasSetter, const TPropNode& prop) const
{
    // Callers check the value first, so a wrong value for a read-only property is reported as a
    // wrong value.
    if (!hasSetter)
        Fail(prop.NameBegin, "property " + Describe(prop) + " is read-only");
}

bool TFormBuilder::Assign(const TTarget& target, TValue& value, const TPropNode& prop)
{
    // Setters run code that knows nothing of the file, so their exceptions are given the
    // property's name and position here.
    try {
        return AssignKind(target, value, prop);
    } catch (const EFormFileError&) {
        throw;
    } catch (const Exception& e) {
        Fail(prop.NameBegin, "error reading " + Describe(prop) + ": " + e.Message());
    }
}

bool TFormBuilder::AssignKind(const TTarget& target, TValue& value, const TPropNode& prop)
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
        // FailInvalid does not return, so control cannot run on into the next case.
        FailInvalid(value.Begin, prop, "object property");
    case TTypeKind::tkUnknown:
        break;
    }
    return false;
}

void TFormBuilder::AssignLines(TStrings& lines, TValue& value, const TPropNode& prop)
{
    if (!IsSymbolValue(value, "("))
        FailInvalid(value.Begin, prop, "list of strings expected");
    // All lines are checked before the list is cleared, so a wrong one leaves the old contents in
    // place.
    for (const TValue& line : value.Items)
        if (line.Kind != TTokenKind::String)
            FailInvalid(line.Begin, prop, "string expected");
    lines.Clear();
    for (TValue& line : value.Items)
        lines.Add(std::move(line.Text));
}

void TFormBuilder::AssignString(TPersistent& holder, const TPropInfo& p, TValue& value, const TPropNode& prop)
{
    if (value.Kind != TTokenKind::String)
        FailInvalid(value.Begin, prop, "string expected");
    RequireSetter(bool(p.SetStr), prop);
    p.SetStr(holder, std::move(value.Text));
}

void TFormBuilder::AssignMethod(
    TPersistent& holder, const TPropInfo& p, const TValue& value, const TPropNode& prop)
{
    if (value.Kind != TTokenKind::Ident)
        FailInvalid(value.Begin, prop, "event handler name expected");
    RequireSetter(bool(p.SetStr), prop);
    // An event is stored as its handler's name, and nil becomes the empty name.
    p.SetStr(holder, SameName(value.Text, "nil") ? std::string() : value.Text);
}

void TFormBuilder::AssignEnumeration(
    TPersistent& holder, const TPropInfo& p, const TValue& value, const TPropNode& prop)
{
    const TTypeInfo& type = *p.PropType;
    // Only identifiers are looked up; a number gives -1 and is refused, unlike in a set.
    int index = value.Kind == TTokenKind::Ident ? IndexOfName(type.EnumNames, value.Text) : -1;
    if (index < 0)
        FailInvalid(value.Begin, prop, type.Name + " value expected");
    RequireSetter(bool(p.SetOrd), prop);
    p.SetOrd(holder, index);
}

void TFormBuilder::AssignSet(
    TPersistent& holder, const TPropInfo& p, const TValue& value, const TPropNode& prop)
{
    const TTypeInfo& type = *p.PropType;
    if (!IsSymbolValue(value, "["))
        FailInvalid(value.Begin, prop, "set expected");
    std::int64_t mask = 0;
    for (const TValue& element : value.Items) {
        // An element is a bit number, given directly or by its name's position. If the names start
        // akLeft, akTop, akRight, then akLeft and akRight set bits 0 and 2, a mask of 5. Repeating
        // an element changes nothing.
        std::int64_t bit
            = element.Kind == TTokenKind::Integer ? element.Int : IndexOfName(type.EnumNames, element.Text);
        // Catches the -1 of an unknown name as well as numbers the 64-bit mask has no bit for,
        // which must not reach the shift.
        if (bit < 0 || bit >= 64)
            FailInvalid(element.Begin, prop, "not an element of " + type.Name);
        mask |= std::int64_t(1) << bit;
    }
    RequireSetter(bool(p.SetOrd), prop);
    p.SetOrd(holder, mask);
}

void TFormBuilder::AssignOrdinal(
    TPersistent& holder, const TPropInfo& p, const TValue& value, const TPropNode& prop)
{
    const TTypeInfo& type = *p.PropType;
    // Stays empty unless the value is an integer, a known constant or, for a character type, a
    // string of one byte. That byte goes through unsigned char, so 0xE9 gives 233 and not -23.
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

void TFormBuilder::AssignFloat(
    TPersistent& holder, const TPropInfo& p, const TValue& value, const TPropNode& prop)
{
    if (value.Kind != TTokenKind::Float && value.Kind != TTokenKind::Integer)
        FailInvalid(value.Begin, prop, "number expected");
    RequireSetter(bool(p.SetFloat), prop);
    // A whole number may be written without a fraction: 3 is assigned as 3.0.
    p.SetFloat(holder, value.Kind == TTokenKind::Float ? value.Float : double(value.Int));
}

void TFormBuilder::RunLoaded()
{
    // An object is appended before those nested in it, so its Loaded runs before theirs. The
    // shared index finds the header to blame when one fails.
    for (std::size_t i = 0; i < FForm.Components.size(); ++i) {
        try {
            FForm.Components[i]->Loaded();
        } catch (const Exception& e) {
            Fail(FForm.Objects[i].HeaderBegin,
                "error loading " + FForm.Objects[i].NameAsRead + ": " + e.Message());
        }
    }
}

} // namespace vcl::formfile
