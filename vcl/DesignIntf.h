// Platform stand-in: the designer's interfaces — palette, property editors,
// the object inspector. All of it is design-time code in the library
// vcl_design, which programs that only run components do not link; the
// services a running component may ask for are in ToolIntf (library vcl).
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "Classes.h"

namespace vcl {

// What a property editor tells the object inspector about its property.
enum TPropertyAttribute : unsigned {
    paValueList, // GetValues offers a drop-down list of values
    paSubProperties, // the value has properties of its own to expand
    paDialog, // the inspector offers a button that opens the editor's dialog
    paMultiSelect, // shown while several components are selected
    paAutoUpdate, // every keystroke is applied, not only the finished value
    paSortList, // the inspector sorts the drop-down list
    paReadOnly, // the value cannot be typed in
    paRevertable, // the value can be reverted to the inherited one
};

class TPropertyAttributes {
public:
    constexpr TPropertyAttributes() = default;
    constexpr TPropertyAttributes(std::initializer_list<TPropertyAttribute> attributes)
    {
        for (TPropertyAttribute a : attributes)
            FBits |= Bit(a);
    }

    constexpr bool Contains(TPropertyAttribute a) const { return FBits & Bit(a); }
    constexpr TPropertyAttributes& Include(TPropertyAttribute a)
    {
        FBits |= Bit(a);
        return *this;
    }
    constexpr TPropertyAttributes& Exclude(TPropertyAttribute a)
    {
        FBits &= ~Bit(a);
        return *this;
    }
    constexpr bool operator==(const TPropertyAttributes&) const = default;

    // "[paValueList, paMultiSelect]", in declaration order.
    std::string ToString() const;

private:
    static constexpr unsigned Bit(TPropertyAttribute a) { return 1u << a; }
    unsigned FBits = 0;
};

// One selected object together with the edited property as its class
// publishes it.
struct TInstProp {
    TPersistent* Instance = nullptr;
    const TPropInfo* PropInfo = nullptr;
};

using TGetStrProc = std::function<void(const std::string&)>;

// Edits one property of one or more selected objects for the object
// inspector. Derived editors override the four operations below; the
// inspector creates an editor for each use, so editors keep no state.
class TPropertyEditor {
public:
    // `selection` holds at least one object, each with a non-null property.
    explicit TPropertyEditor(std::vector<TInstProp> selection);
    virtual ~TPropertyEditor() = default;
    TPropertyEditor(const TPropertyEditor&) = delete;
    TPropertyEditor& operator=(const TPropertyEditor&) = delete;

    // Base: paMultiSelect and paRevertable.
    virtual TPropertyAttributes GetAttributes() const;
    // Base: GetStrValue.
    virtual std::string GetValue() const;
    // Base: passes nothing.
    virtual void GetValues(const TGetStrProc& proc) const;
    // Base: SetStrValue.
    virtual void SetValue(const std::string& value);

    int PropCount() const { return static_cast<int>(FSelection.size()); }
    // The selected object at `index` in selection order; EListError outside
    // 0..PropCount()-1.
    TPersistent* GetComponent(int index) const;
    // The edited property as the first selected object's class publishes it.
    const TPropInfo& GetPropInfo() const { return *FSelection.front().PropInfo; }
    const std::string& GetName() const { return GetPropInfo().Name; }

    // The first selected object's value as GetStrProp gives it.
    std::string GetStrValue() const;
    // Assigns the value through the property's setter (SetStrProp) on every
    // selected object in selection order. An error from a setter stops there:
    // the objects before it keep the new value. EPropertyError for a property
    // that is not of a string kind.
    void SetStrValue(const std::string& value);

private:
    std::vector<TInstProp> FSelection;
};

// An editor class as RegisterPropertyEditor takes it: the class name the IDE
// shows, and how to make an editor for a selection.
struct TPropertyEditorClass {
    using TFactory = std::function<std::unique_ptr<TPropertyEditor>(std::vector<TInstProp>)>;
    std::string Name;
    TFactory Create;
};

template <class T> TPropertyEditorClass PropertyEditorClassOf(std::string name)
{
    return { std::move(name), [](std::vector<TInstProp> selection) -> std::unique_ptr<TPropertyEditor> {
                return std::make_unique<T>(std::move(selection));
            } };
}

// The editor the inspector uses for a property without a registered editor:
// the base TPropertyEditor, named "TPropertyEditor".
const TPropertyEditorClass& DefaultPropertyEditorClass();

// The IDE's registrations: the component palette and the property editors.
class TDesignRegistry {
public:
    // Puts the classes on the palette page, after the classes already there,
    // and enters them into the class registry (RegisterClass). Page names
    // compare ignoring case; a class already on the palette stays where it is.
    void RegisterComponents(const std::string& page, const std::vector<const TClassInfo*>& classes);
    // The pages in the order they were first named, in their first spelling.
    std::vector<std::string> PalettePages() const;
    // The classes on the page in palette order; empty for an unknown page.
    std::vector<const TClassInfo*> PaletteComponents(std::string_view page) const;

    // Makes `editorClass` the editor of every property of the type (by
    // identity, not name) published by `componentClass` or a class derived
    // from it (null: by any class), named `propertyName` (ignoring case;
    // empty: any name).
    //
    // Of the registrations that match a property, the most specific one is
    // used: one with a property name before one without, then the one for
    // the nearest class. Registering the same type, class and name again
    // replaces the earlier editor, so a later registration wins over every
    // earlier one that is as specific or less, and never over a more
    // specific one.
    void RegisterPropertyEditor(const TTypeInfo& propertyType, const TClassInfo* componentClass,
        std::string propertyName, TPropertyEditorClass editorClass);
    // The editor registered for the property, or null; valid until the
    // registration for the same type, class and name is replaced.
    const TPropertyEditorClass* FindPropertyEditor(
        const TTypeInfo& propertyType, const TClassInfo& componentClass, std::string_view propertyName) const;

private:
    struct TPalettePage {
        std::string Name;
        std::vector<const TClassInfo*> Classes;
    };
    struct TEditorRegistration {
        const TTypeInfo* PropertyType;
        const TClassInfo* ComponentClass;
        std::string PropertyName;
        TPropertyEditorClass EditorClass;
    };

    std::vector<TPalettePage> FPages;
    std::unordered_set<const TClassInfo*> FOnPalette; // a class stays on its first page
    std::vector<std::unique_ptr<TEditorRegistration>> FEditors;
};

// The registry of the running IDE, which Register procedures fill through
// the two functions below.
TDesignRegistry& DesignRegistry();
void RegisterComponents(const std::string& page, const std::vector<const TClassInfo*>& classes);
void RegisterPropertyEditor(const TTypeInfo& propertyType, const TClassInfo* componentClass,
    std::string propertyName, TPropertyEditorClass editorClass);

// The object inspector as the IDE runs it: for the selected objects it finds
// each property's editor and offers its value, its drop-down list, and
// assignment of a typed or chosen value.
//
// A property is shown when every selected object publishes a property of
// that name and of one type, the same editor class is found for each of
// them, and, for more than one object, the editor has paMultiSelect.
class TObjectInspector {
public:
    explicit TObjectInspector(const TDesignRegistry& registry = DesignRegistry());

    // The objects must outlive their selection.
    void Select(std::vector<TPersistent*> selection);
    const std::vector<TPersistent*>& Selection() const { return FSelection; }

    // The properties shown, in the first object's published order.
    std::vector<std::string> PropertyNames() const;
    // The editor class of a shown property, or null.
    const TPropertyEditorClass* EditorClass(std::string_view propertyName) const;
    // An editor for a shown property; EPropertyError "Property CLASS.NAME is
    // not shown for the selection" (CLASS: the first object's) otherwise.
    std::unique_ptr<TPropertyEditor> CreateEditor(std::string_view propertyName) const;

    // The editor's GetValue.
    std::string GetValue(std::string_view propertyName) const;
    // The drop-down list: the editor's GetValues, in the order it passes
    // them or sorted with paSortList; empty without paValueList.
    std::vector<std::string> GetValues(std::string_view propertyName) const;
    // The editor's SetValue with a value typed or chosen from the list;
    // EPropertyError "Property CLASS.NAME is read-only" with paReadOnly.
    void SetValue(std::string_view propertyName, const std::string& value) const;

private:
    struct TResolved {
        const TPropertyEditorClass* EditorClass = nullptr;
        std::vector<TInstProp> Selection;
    };
    bool Resolve(std::string_view propertyName, TResolved& resolved) const;
    std::string QualifiedName(std::string_view propertyName) const;

    const TDesignRegistry& FRegistry;
    std::vector<TPersistent*> FSelection;
};

} // namespace vcl
