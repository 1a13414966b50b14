/*
 * Finds published properties by name along a chain of class descriptions and reads or writes them
 * through the accessors stored with each one. A by-name call goes from the object's ClassType() to
 * FindProp, which asks each class in turn through FindOwnProp, and the property found is then
 * passed to the overload that does the work. AddProp fills the tables behind that search. The type
 * descriptions and the class registry are function-local statics, so they exist from their first
 * use, even during static initialisation.
 */
#include "TypInfo.h"

#include <cassert>
#include <unordered_map>

namespace vcl {

namespace {

const TTypeInfo& MakeType(TTypeKind kind, const char* name)
{
    // Never deleted, so the reference stays good even while other statics are destroyed at exit.
    return *new TTypeInfo { kind, name, {}, {}, nullptr };
}

} // namespace

const TTypeInfo& TypeInfoString()
{
    static const TTypeInfo& info = MakeType(TTypeKind::tkLString, "string");
    return info;
}

const TTypeInfo& TypeInfoShortString()
{
    static const TTypeInfo& info = MakeType(TTypeKind::tkString, "ShortString");
    return info;
}

const TTypeInfo& TypeInfoWideString()
{
    static const TTypeInfo& info = MakeType(TTypeKind::tkWString, "WideString");
    return info;
}

const TTypeInfo& TypeInfoInteger()
{
    static const TTypeInfo& info = MakeType(TTypeKind::tkInteger, "Integer");
    return info;
}

const TTypeInfo& TypeInfoBoolean()
{
    // The ordinal indexes the names, so False must come first: 0 gives "False", 1 gives "True".
    static const TTypeInfo info { TTypeKind::tkEnumeration, "Boolean", { "False", "True" }, {}, nullptr };
    return info;
}

const TTypeInfo& TypeInfoDouble()
{
    static const TTypeInfo& info = MakeType(TTypeKind::tkFloat, "Double");
    return info;
}

const TTypeInfo& TypeInfoMethod()
{
    static const TTypeInfo& info = MakeType(TTypeKind::tkMethod, "TNotifyEvent");
    return info;
}

const TClassInfo& TPersistent::StaticClass()
{
    static const TClassInfo info("TPersistent", nullptr, {});
    return info;
}

TClassInfo::TClassInfo(
    std::string name, const TClassInfo* parent, std::vector<TPropInfo> props, TFactory factory)
    : FName(std::move(name))
    , FParent(parent)
    , FFactory(std::move(factory))
{
    // Going through AddProp keeps the three tables in step; FParent is already set, so its
    // duplicate check covers the ancestors too.
    for (TPropInfo& p : props)
        AddProp(std::move(p));
}

bool TClassInfo::InheritsFrom(const TClassInfo& ancestor) const
{
    // Starts at this class, so a class inherits from itself. Descriptions are compared by address,
    // not by name.
    for (const TClassInfo* c = this; c; c = c->FParent)
        if (c == &ancestor)
            return true;
    return false;
}

namespace {

// False where AnsiSameText is: the lengths differ, or the first letters,
// when they are ASCII, differ in more than case.
bool MaySameText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    if (a.empty())
        return true;
    const auto x = static_cast<unsigned char>(a[0]), y = static_cast<unsigned char>(b[0]);
    // Setting bit 0x20 folds ASCII case: 'N' (0x4E) and 'n' (0x6E) both become 0x6E. It also pairs
    // some non-letters, such as '@' and '`', which is harmless because a true result still goes to
    // the full comparison. A byte of 0x80 or above is passed on undecided.
    return (x | y) >= 0x80 || (x | 0x20) == (y | 0x20);
}

} // namespace

const TPropInfo* TClassInfo::FindProp(std::string_view name) const
{
    std::string key; // lower case, made for the first class whose index is consulted
    for (const TClassInfo* c = this; c; c = c->FParent)
        if (const TPropInfo* prop = c->FindOwnProp(name, key))
            return prop;
    return nullptr;
}

const TPropInfo* TClassInfo::FindOwnProp(std::string_view name, std::string& key) const
{
    // A class publishes a handful of properties, fewer than hashing a name costs.
    constexpr std::size_t scannedProps = 8;
    // Up to eight properties are scanned; a ninth switches the class to the index, which AddProp
    // has been filling all along.
    if (FProps.size() <= scannedProps) {
        for (std::size_t i = 0; i < FPropNames.size(); ++i)
            if (MaySameText(FPropNames[i], name)
                && (FPropNames[i] == name || AnsiSameText(FPropNames[i], name)))
                return &FProps[i];
        return nullptr;
    }
    // The caller's key is reused for the remaining ancestors, so the name is lowered once per
    // search.
    if (key.empty())
        key = AnsiLowerCase(name);
    auto it = FPropIndex.find(key);
    return it == FPropIndex.end() ? nullptr : &FProps[it->second];
}

std::size_t TClassInfo::PropCount() const
{
    std::size_t count = 0;
    for (const TClassInfo* c = this; c; c = c->FParent)
        count += c->FPropNames.size();
    return count;
}

std::vector<const TPropInfo*> TClassInfo::AllProps() const
{
    std::vector<const TPropInfo*> result;
    result.reserve(PropCount());
    // The pointers stay valid when AddProp later appends, since a deque does not move its elements
    // then.
    ForEachProp([&result](const TPropInfo& prop) { result.push_back(&prop); });
    return result;
}

void TClassInfo::AddProp(TPropInfo prop)
{
    assert(prop.PropType && "a property needs a type");
    assert(!FindProp(prop.Name) && "published property names are unique along the class chain");
    // The index entry must be made before the push, while size() is still the new element's
    // position (2 for the third property) and prop.Name has not been moved away. With asserts
    // compiled out, emplace keeps the first entry for a duplicate name.
    FPropIndex.emplace(AnsiLowerCase(prop.Name), FProps.size());
    FProps.push_back(std::move(prop));
    // The view must refer to the string inside the deque, which stays put, and not to the
    // parameter, which dies on return.
    FPropNames.push_back(FProps.back().Name);
}

TComponent* TClassInfo::CreateInstance(TComponent* owner) const
{
    assert(CanCreate());
    return FFactory(owner);
}

namespace {

std::unordered_map<std::string, const TClassInfo*>& ClassRegistry()
{
    static std::unordered_map<std::string, const TClassInfo*> registry;
    return registry;
}

} // namespace

void RegisterClass(const TClassInfo& info)
{
    // Keeps a pointer, so the description must outlive the registry's use. Registering a name
    // again, in whatever case, replaces the earlier class.
    ClassRegistry()[AnsiLowerCase(info.Name())] = &info;
}

const TClassInfo* FindClass(std::string_view name)
{
    auto it = ClassRegistry().find(AnsiLowerCase(name));
    return it == ClassRegistry().end() ? nullptr : it->second;
}

const TPropInfo* GetPropInfo(const TPersistent& obj, std::string_view name)
{
    return obj.ClassType().FindProp(name);
}

namespace {

bool IsStringKind(TTypeKind kind)
{
    // Methods count as strings because their value is the handler's name.
    return kind == TTypeKind::tkLString || kind == TTypeKind::tkString || kind == TTypeKind::tkWString
        || kind == TTypeKind::tkMethod;
}

const TPropInfo& RequireProp(const TPersistent& obj, std::string_view name)
{
    const TPropInfo* prop = GetPropInfo(obj, name);
    if (!prop)
        throw EPropertyError("Property " + obj.ClassName() + "." + std::string(name) + " does not exist");
    return *prop;
}

std::string FloatToStr(double value)
{
    std::string text = std::to_string(value);
    // to_string writes six decimals, so 2.5 arrives as "2.500000" and leaves as "2.5". For 3.0 the
    // zeros go first, then the bare point, giving "3"; smaller fractions are rounded off.
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

} // namespace

std::string GetStrProp(const TPersistent& obj, const TPropInfo& prop)
{
    if (IsStringKind(prop.Kind()))
        return prop.GetStr(obj);
    if (prop.Kind() == TTypeKind::tkEnumeration) {
        std::int64_t v = prop.GetOrd(obj);
        const auto& names = prop.PropType->EnumNames;
        // An ordinal without a name falls back to its number: for Boolean, 1 gives "True" but 2
        // gives "2".
        return v >= 0 && v < std::int64_t(names.size()) ? names[v] : IntToStr(v);
    }
    if (prop.GetOrd)
        return IntToStr(prop.GetOrd(obj));
    if (prop.GetFloat)
        return FloatToStr(prop.GetFloat(obj));
    return {};
}

std::string GetStrProp(const TPersistent& obj, std::string_view name)
{
    return GetStrProp(obj, RequireProp(obj, name));
}

void SetStrProp(TPersistent& obj, const TPropInfo& prop, const std::string& value)
{
    if (!IsStringKind(prop.Kind()) || !prop.SetStr)
        throw EPropertyError("Property " + obj.ClassName() + "." + prop.Name + " is not a string property");
    prop.SetStr(obj, value);
}

void SetStrProp(TPersistent& obj, std::string_view name, const std::string& value)
{
    SetStrProp(obj, RequireProp(obj, name), value);
}

std::int64_t GetOrdProp(const TPersistent& obj, const TPropInfo& prop)
{
    // Checked first, so a class property yields an address; a property with neither accessor
    // yields 0.
    if (prop.GetObj)
        return static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(prop.GetObj(obj)));
    return prop.GetOrd ? prop.GetOrd(obj) : 0;
}

void SetOrdProp(TPersistent& obj, const TPropInfo& prop, std::int64_t value)
{
    // No range check happens here: an accessor built by props::Ordinal casts to the field's type,
    // so compare with MinValue and MaxValue beforehand.
    if (!prop.SetOrd)
        throw EPropertyError("Property " + obj.ClassName() + "." + prop.Name + " is not an ordinal property");
    prop.SetOrd(obj, value);
}

TPersistent* GetObjectProp(const TPersistent& obj, const TPropInfo& prop)
{
    return prop.GetObj ? prop.GetObj(obj) : nullptr;
}

TPersistent* GetObjectProp(const TPersistent& obj, std::string_view name)
{
    // Unlike the by-name string calls, an unknown name gives null here instead of an exception, so
    // null can also mean a property of another kind.
    const TPropInfo* prop = GetPropInfo(obj, name);
    return prop ? GetObjectProp(obj, *prop) : nullptr;
}

} // namespace vcl
