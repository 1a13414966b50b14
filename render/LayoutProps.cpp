/*
 * Reads a component's layout properties as plain values, from two sources tried in a fixed order.
 * A reader first resolves the path to a published property and takes its present value if the kind
 * fits. Otherwise it asks the form file for a value of the matching kind, and gives nullopt when
 * that fails too. A published property of an unfitting kind therefore does not end the search.
 * Bool has no lookup of its own but interprets what Ident returns.
 */
#include "LayoutProps.h"

#include "vcl/Classes.h"
#include "vcl/TypInfo.h"

namespace xktrender {

namespace {

// The end of a resolved path. For "Font.Style" Holder is the font object, not the component the
// walk began at, so the value must be read from Holder. Both pointers are borrowed.
struct TPublished {
    const vcl::TPersistent* Holder = nullptr;
    const vcl::TPropInfo* Prop = nullptr;
};

// Walks "Font.Style" through published object properties.
std::optional<TPublished> FindPublished(const vcl::TPersistent& start, std::string_view path)
{
    const vcl::TPersistent* holder = &start;
    for (;;) {
        const std::size_t dot = path.find('.');
        // Without a dot, substr(0, npos) takes the whole remaining path, so the last name needs no
        // case of its own.
        const vcl::TPropInfo* prop = vcl::GetPropInfo(*holder, path.substr(0, dot));
        if (!prop)
            return std::nullopt;
        if (dot == std::string_view::npos)
            return TPublished { holder, prop };
        // Names remain after this one, and only an object property can have something below it.
        if (prop->Kind() != vcl::TTypeKind::tkClass)
            return std::nullopt;
        holder = vcl::GetObjectProp(*holder, *prop);
        // An object property that is not set ends the walk, and the caller turns to the form file.
        if (!holder)
            return std::nullopt;
        path.remove_prefix(dot + 1);
    }
}

// The kinds ItemInt accepts from a published property; Int takes just the two integer ones.
bool IsOrdinal(vcl::TTypeKind kind)
{
    using K = vcl::TTypeKind;
    return kind == K::tkInteger || kind == K::tkInt64 || kind == K::tkEnumeration || kind == K::tkSet;
}

bool IsString(vcl::TTypeKind kind)
{
    using K = vcl::TTypeKind;
    return kind == K::tkString || kind == K::tkLString || kind == K::tkWString;
}

std::optional<vcl::TFormValue> FileValueOf(const vcl::TFormFile& file, const vcl::TComponent& component,
    std::string_view path, vcl::TFormValue::TKind kind)
{
    std::optional<vcl::TFormValue> value = file.FileValue(component, path);
    // A value of another kind counts as absent, so callers can read the member that belongs to the
    // kind they asked for without checking again.
    if (!value || value->Kind != kind)
        return std::nullopt;
    return value;
}

} // namespace

TLayoutProps::TLayoutProps(const vcl::TFormFile& file)
    : FFile(file)
{
}

std::optional<std::int64_t> TLayoutProps::Int(const vcl::TComponent& component, std::string_view path) const
{
    if (auto p = FindPublished(component, path);
        p && (p->Prop->Kind() == vcl::TTypeKind::tkInteger || p->Prop->Kind() == vcl::TTypeKind::tkInt64))
        return vcl::GetOrdProp(*p->Holder, *p->Prop);
    if (auto v = FileValueOf(FFile, component, path, vcl::TFormValue::TKind::Integer))
        return v->Int;
    return std::nullopt;
}

std::optional<std::string> TLayoutProps::Ident(const vcl::TComponent& component, std::string_view path) const
{
    if (auto p = FindPublished(component, path); p && p->Prop->Kind() == vcl::TTypeKind::tkEnumeration)
        return vcl::GetStrProp(*p->Holder, *p->Prop);
    if (auto v = FileValueOf(FFile, component, path, vcl::TFormValue::TKind::Ident))
        return v->Text;
    return std::nullopt;
}

std::optional<bool> TLayoutProps::Bool(const vcl::TComponent& component, std::string_view path) const
{
    // Truth values travel as identifiers in both sources. The comparison ignores case, and a name
    // other than these two gives nullopt rather than false.
    const std::optional<std::string> name = Ident(component, path);
    if (name && vcl::AnsiSameText(*name, "True"))
        return true;
    if (name && vcl::AnsiSameText(*name, "False"))
        return false;
    return std::nullopt;
}

std::optional<std::vector<std::string>> TLayoutProps::Set(
    const vcl::TComponent& component, std::string_view path) const
{
    if (auto p = FindPublished(component, path); p && p->Prop->Kind() == vcl::TTypeKind::tkSet) {
        const std::int64_t mask = vcl::GetOrdProp(*p->Holder, *p->Prop);
        const std::vector<std::string>& names = p->Prop->PropType->EnumNames;
        std::vector<std::string> elements;
        // Bit i stands for names[i]: a mask of 5 (binary 101) gives the first and the third name.
        // The bound of 64 keeps the shift within the width of the mask, beyond which it would be
        // undefined.
        for (std::size_t i = 0; i < names.size() && i < 64; ++i)
            if (mask & (std::int64_t(1) << i))
                elements.push_back(names[i]);
        return elements;
    }
    if (auto v = FileValueOf(FFile, component, path, vcl::TFormValue::TKind::Set))
        return v->Elements;
    return std::nullopt;
}

std::optional<std::string> TLayoutProps::String(const vcl::TComponent& component, std::string_view path) const
{
    if (auto p = FindPublished(component, path); p && IsString(p->Prop->Kind()))
        return vcl::GetStrProp(*p->Holder, *p->Prop);
    if (auto v = FileValueOf(FFile, component, path, vcl::TFormValue::TKind::String))
        return v->Text;
    return std::nullopt;
}

std::optional<std::vector<std::string>> TLayoutProps::Lines(
    const vcl::TComponent& component, std::string_view path) const
{
    // The cast gives null for an unset object as well as for one that is not a string list; both
    // go on to the file.
    if (auto p = FindPublished(component, path); p && p->Prop->Kind() == vcl::TTypeKind::tkClass)
        if (auto* strings = dynamic_cast<const vcl::TStrings*>(vcl::GetObjectProp(*p->Holder, *p->Prop)))
            return std::vector<std::string>(strings->begin(), strings->end());
    // The file keeps the list one level deeper, so "Items" is looked up as "Items.Strings".
    if (auto v = FileValueOf(FFile, component, std::string(path) + ".Strings", vcl::TFormValue::TKind::List))
        return v->Elements;
    return std::nullopt;
}

std::optional<std::int64_t> TLayoutProps::ItemInt(
    const vcl::TComponent& component, std::string_view collection, int item, std::string_view path) const
{
    // An item index outside the live collection is not an error here: the file is asked instead.
    if (auto p = FindPublished(component, collection); p && p->Prop->Kind() == vcl::TTypeKind::tkClass)
        if (auto* items = dynamic_cast<const vcl::TCollection*>(vcl::GetObjectProp(*p->Holder, *p->Prop));
            items && item >= 0 && item < items->Count())
            if (auto q = FindPublished(*items->Items(item), path); q && IsOrdinal(q->Prop->Kind()))
                return vcl::GetOrdProp(*q->Holder, *q->Prop);
    if (auto v = FFile.FileItemValue(component, collection, item, path);
        v && v->Kind == vcl::TFormValue::TKind::Integer)
        return v->Int;
    return std::nullopt;
}

} // namespace xktrender
