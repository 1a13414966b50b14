// Platform stand-in: run-time class information and published properties.
// Every class derived from TPersistent describes itself with a TClassInfo:
// its name, its parent and a short table of published properties in
// declaration order. Lookup by name walks from the most-derived class up and
// ignores case.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "System.h"

namespace vcl {

class TPersistent;
class TComponent;
class TClassInfo;

// A property that does not exist or is of the wrong kind for the access.
class EPropertyError : public Exception {
public:
    using Exception::Exception;
};

enum class TTypeKind {
    tkUnknown,
    tkInteger,
    tkChar,
    tkEnumeration,
    tkFloat,
    tkString, // short string
    tkSet,
    tkClass,
    tkMethod,
    tkWChar,
    tkLString, // long string
    tkWString,
    tkInt64,
};

// A property type: its kind and name. Two types of one kind with different
// names are different types (TLanguage is a long string, but not "string").
struct TTypeInfo {
    TTypeKind Kind = TTypeKind::tkUnknown;
    std::string Name;
    // Enumeration: the value names by ordinal. Set: the names of its elements.
    std::vector<std::string> EnumNames;
    // Integer: identifiers a form file may use in place of a number.
    std::vector<std::pair<std::string, std::int64_t>> IdentConsts;
    // Class: the class of the objects the property holds.
    const TClassInfo* ClassType = nullptr;
};

const TTypeInfo& TypeInfoString(); // "string", long string
const TTypeInfo& TypeInfoShortString(); // "ShortString"
const TTypeInfo& TypeInfoWideString(); // "WideString"
const TTypeInfo& TypeInfoInteger(); // "Integer"
const TTypeInfo& TypeInfoBoolean(); // "Boolean": False, True
const TTypeInfo& TypeInfoDouble(); // "Double"
const TTypeInfo& TypeInfoMethod(); // "TNotifyEvent": an event handler's name

// The type information of a class property holding objects of class T.
template <class T> const TTypeInfo& ClassTypeInfo()
{
    static const TTypeInfo info { TTypeKind::tkClass, T::StaticClass().Name(), {}, {}, &T::StaticClass() };
    return info;
}

// One published property. Only the accessors that fit its kind are set:
// strings and methods use GetStr/SetStr, ordinals (integer, char, enumeration,
// boolean, set as a bit mask) GetOrd/SetOrd, floats GetFloat/SetFloat, classes
// GetObj (and SetObj where the property has a setter).
struct TPropInfo {
    std::string Name;
    const TTypeInfo* PropType = nullptr;
    std::function<std::string(const TPersistent&)> GetStr;
    std::function<void(TPersistent&, std::string)> SetStr;
    std::function<std::int64_t(const TPersistent&)> GetOrd;
    std::function<void(TPersistent&, std::int64_t)> SetOrd;
    std::function<double(const TPersistent&)> GetFloat;
    std::function<void(TPersistent&, double)> SetFloat;
    std::function<TPersistent*(const TPersistent&)> GetObj;
    std::function<void(TPersistent&, TPersistent*)> SetObj;
    // Ordinals: the values the field can hold. SetOrd cuts others to its
    // width, as the platform's SetOrdProp does; readers check first.
    std::int64_t MinValue = std::numeric_limits<std::int64_t>::min();
    std::int64_t MaxValue = std::numeric_limits<std::int64_t>::max();

    TTypeKind Kind() const { return PropType->Kind; }
};

class TClassInfo {
public:
    using TFactory = std::function<TComponent*(TComponent* owner)>;

    // `props` in published order; a duplicate name is a programming error.
    TClassInfo(
        std::string name, const TClassInfo* parent, std::vector<TPropInfo> props, TFactory factory = {});
    TClassInfo(const TClassInfo&) = delete;
    TClassInfo& operator=(const TClassInfo&) = delete;

    const std::string& Name() const { return FName; }
    const TClassInfo* Parent() const { return FParent; }
    bool InheritsFrom(const TClassInfo& ancestor) const;

    // The published property of this class or an ancestor, or null.
    const TPropInfo* FindProp(std::string_view name) const;
    // All published properties, inherited ones first, each in declaration order.
    std::vector<const TPropInfo*> AllProps() const;
    // How many AllProps() lists; it only grows, as properties are added.
    std::size_t PropCount() const;
    // Calls `visit` with each of AllProps() in turn, without making the list.
    template <class F> void ForEachProp(F&& visit) const
    {
        if (FParent)
            FParent->ForEachProp(visit);
        for (const TPropInfo& prop : FProps)
            visit(prop);
    }
    // Adds a property after the class was made: for classes built while a
    // form file is read, whose properties are known only from the file.
    void AddProp(TPropInfo prop);

    // Makes a component of this class owned by `owner` through vcl::Create;
    // null for classes that streaming cannot make.
    bool CanCreate() const { return static_cast<bool>(FFactory); }
    TComponent* CreateInstance(TComponent* owner) const;

private:
    // This class's own property of that name; `key` is the name in lower
    // case, made here when empty.
    const TPropInfo* FindOwnProp(std::string_view name, std::string& key) const;

    std::string FName;
    const TClassInfo* FParent;
    std::deque<TPropInfo> FProps; // stable addresses while properties are added
    std::unordered_map<std::string, std::size_t> FPropIndex; // AnsiLowerCase(name) -> FProps
    std::vector<std::string_view> FPropNames; // FProps' names, side by side to be scanned
    TFactory FFactory;
};

// The class registry that form files use to find classes by name (ignoring case).
void RegisterClass(const TClassInfo& info);
const TClassInfo* FindClass(std::string_view name);

// GetPropInfo: the published property of the object with that name,
// compared ignoring case; null when there is none.
const TPropInfo* GetPropInfo(const TPersistent& obj, std::string_view name);
// The property's value as a string (string kinds and methods directly,
// ordinals and floats in decimal, enumerations by name). Empty for classes.
std::string GetStrProp(const TPersistent& obj, const TPropInfo& prop);
std::string GetStrProp(const TPersistent& obj, std::string_view name);
// Sets a string-kind property through its setter. EPropertyError for
// another kind; for an unknown name too in the by-name form.
void SetStrProp(TPersistent& obj, const TPropInfo& prop, const std::string& value);
void SetStrProp(TPersistent& obj, std::string_view name, const std::string& value);
// The ordinal value of an ordinal property; for a class property, the
// address of the object it holds, as the platform returns it.
std::int64_t GetOrdProp(const TPersistent& obj, const TPropInfo& prop);
void SetOrdProp(TPersistent& obj, const TPropInfo& prop, std::int64_t value);
// The object a class property holds, or null.
TPersistent* GetObjectProp(const TPersistent& obj, const TPropInfo& prop);
TPersistent* GetObjectProp(const TPersistent& obj, std::string_view name);

// Property table builders. C is the class that publishes the property.
namespace props {

inline TPropInfo Named(std::string name, const TTypeInfo& type)
{
    TPropInfo p;
    p.Name = std::move(name);
    p.PropType = &type;
    return p;
}

// A string field with an optional setter run on every assignment.
template <class C>
TPropInfo String(std::string name, std::string C::*field, void (C::*setter)(const std::string&) = nullptr,
    const TTypeInfo& type = TypeInfoString())
{
    TPropInfo p = Named(std::move(name), type);
    p.GetStr = [field](const TPersistent& o) { return static_cast<const C&>(o).*field; };
    if (setter)
        p.SetStr = [setter](TPersistent& o, std::string v) { (static_cast<C&>(o).*setter)(v); };
    else
        p.SetStr = [field](TPersistent& o, std::string v) { static_cast<C&>(o).*field = std::move(v); };
    return p;
}

// An ordinal field (integer, boolean, enumeration, char, set mask) of type T.
template <class C, class T>
TPropInfo Ordinal(std::string name, T C::*field, const TTypeInfo& type, void (C::*setter)(T) = nullptr)
{
    TPropInfo p = Named(std::move(name), type);
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, std::uint64_t>) {
        p.MinValue = std::numeric_limits<T>::min();
        p.MaxValue = std::numeric_limits<T>::max();
    }
    p.GetOrd = [field](const TPersistent& o) {
        return static_cast<std::int64_t>(static_cast<const C&>(o).*field);
    };
    if (setter)
        p.SetOrd
            = [setter](TPersistent& o, std::int64_t v) { (static_cast<C&>(o).*setter)(static_cast<T>(v)); };
    else
        p.SetOrd = [field](TPersistent& o, std::int64_t v) { static_cast<C&>(o).*field = static_cast<T>(v); };
    return p;
}

// An object the instance holds (a font, a list, a collection), reached
// through `getter`; `setter`, where given, copies a whole new value in.
template <class C, class T>
TPropInfo Object(std::string name, T* (C::*getter)() const, void (C::*setter)(const T&) = nullptr)
{
    TPropInfo p = Named(std::move(name), ClassTypeInfo<T>());
    p.GetObj
        = [getter](const TPersistent& o) -> TPersistent* { return (static_cast<const C&>(o).*getter)(); };
    if (setter)
        p.SetObj = [setter](TPersistent& o, TPersistent* v) {
            const T* value = dynamic_cast<const T*>(v);
            if (!value)
                throw EInvalidCast();
            (static_cast<C&>(o).*setter)(*value);
        };
    return p;
}

} // namespace props

// Base of every class with run-time class information. Declared here, not in
// Classes, so that class information does not depend on the classes built on it.
class TPersistent {
public:
    static const TClassInfo& StaticClass();
    virtual const TClassInfo& ClassType() const { return StaticClass(); }

    TPersistent() = default;
    TPersistent(const TPersistent&) = delete;
    TPersistent& operator=(const TPersistent&) = delete;
    virtual ~TPersistent() = default;

    // The most-derived class's name, also inside AfterConstruction.
    const std::string& ClassName() const { return ClassType().Name(); }
    bool InheritsFrom(const TClassInfo& ancestor) const { return ClassType().InheritsFrom(ancestor); }
};

} // namespace vcl

// Declares a class's run-time class information; the .cpp defines StaticClass().
#define VCL_CLASS(Name)                                                                                      \
public:                                                                                                      \
    static const ::vcl::TClassInfo& StaticClass();                                                           \
    const ::vcl::TClassInfo& ClassType() const override                                                      \
    {                                                                                                        \
        return StaticClass();                                                                                \
    }                                                                                                        \
                                                                                                             \
private:
