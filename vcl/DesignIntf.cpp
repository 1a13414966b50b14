/*
 * Keeps the palette and property editor registrations, and uses them to show and change properties
 * of the selected objects. For a property name the inspector finds the entry each object
 * publishes, asks its registry for an editor class, falls back to the default one, and creates an
 * editor for that single use. The base editor reads from the first object and writes to all of
 * them. The inspector holds a reference to its registry and caches no lookups, so later
 * registrations take effect at the next call.
 */
#include <algorithm>
#include <cassert>
#include <iterator>

#include "DesignIntf.h"

namespace vcl {

std::string TPropertyAttributes::ToString() const
{
    static constexpr const char* names[] = {
        "paValueList",
        "paSubProperties",
        "paDialog",
        "paMultiSelect",
        "paAutoUpdate",
        "paSortList",
        "paReadOnly",
        "paRevertable",
    };
    std::string text = "[";
    for (unsigned a = 0; a < std::size(names); ++a) {
        // The loop index serves both as position in the table and as enumerator value, so the
        // names must stay in the enum's order.
        if (!Contains(static_cast<TPropertyAttribute>(a)))
            continue;
        // More than the opening bracket means a name is already there: paDialog with paReadOnly
        // gives "[paDialog, paReadOnly]", the empty set "[]".
        if (text.size() > 1)
            text += ", ";
        text += names[a];
    }
    return text + "]";
}

// ---- TPropertyEditor

TPropertyEditor::TPropertyEditor(std::vector<TInstProp> selection)
    : FSelection(std::move(selection))
{
    // GetStrValue and GetPropInfo call front() without a check of their own, which is undefined on
    // an empty vector.
    assert(!FSelection.empty() && "an editor edits at least one object");
    assert(std::all_of(
        FSelection.begin(), FSelection.end(), [](const TInstProp& p) { return p.Instance && p.PropInfo; }));
}

TPropertyAttributes TPropertyEditor::GetAttributes() const
{
    return { paMultiSelect, paRevertable };
}

std::string TPropertyEditor::GetValue() const
{
    return GetStrValue();
}

void TPropertyEditor::GetValues(const TGetStrProc&) const
{
}

void TPropertyEditor::SetValue(const std::string& value)
{
    SetStrValue(value);
}

TPersistent* TPropertyEditor::GetComponent(int index) const
{
    if (index < 0 || index >= PropCount())
        throw EListError::IndexOutOfBounds(index);
    return FSelection[index].Instance;
}

std::string TPropertyEditor::GetStrValue() const
{
    return GetStrProp(*FSelection.front().Instance, *FSelection.front().PropInfo);
}

void TPropertyEditor::SetStrValue(const std::string& value)
{
    // Each object is written through its own entry, because objects of different classes may
    // publish the property through different ones.
    for (const TInstProp& p : FSelection)
        SetStrProp(*p.Instance, *p.PropInfo, value);
}

const TPropertyEditorClass& DefaultPropertyEditorClass()
{
    static const TPropertyEditorClass editorClass = PropertyEditorClassOf<TPropertyEditor>("TPropertyEditor");
    return editorClass;
}

// ---- TDesignRegistry

void TDesignRegistry::RegisterComponents(
    const std::string& page, const std::vector<const TClassInfo*>& classes)
{
    auto target = std::find_if(
        FPages.begin(), FPages.end(), [&](const TPalettePage& p) { return AnsiSameText(p.Name, page); });
    // The page is created even when the class list is empty. Insertion can invalidate the old
    // iterator, so the one insert returns is used from here on.
    if (target == FPages.end())
        target = FPages.insert(FPages.end(), TPalettePage { page, {} });
    for (const TClassInfo* c : classes) {
        assert(c && "a palette entry needs a class");
        // The set spans all pages, so insert succeeds only the first time a class is named, and a
        // repeat on this or another page adds nothing.
        if (FOnPalette.insert(c).second)
            target->Classes.push_back(c);
        RegisterClass(*c);
    }
}

std::vector<std::string> TDesignRegistry::PalettePages() const
{
    std::vector<std::string> names;
    for (const TPalettePage& p : FPages)
        names.push_back(p.Name);
    return names;
}

std::vector<const TClassInfo*> TDesignRegistry::PaletteComponents(std::string_view page) const
{
    for (const TPalettePage& p : FPages)
        if (AnsiSameText(p.Name, page))
            return p.Classes;
    return {};
}

void TDesignRegistry::RegisterPropertyEditor(const TTypeInfo& propertyType, const TClassInfo* componentClass,
    std::string propertyName, TPropertyEditorClass editorClass)
{
    assert(editorClass.Create && "an editor class must make editors");
    for (const auto& r : FEditors) {
        // The class must be the same one here, not a base: entries for TControl and TPanel exist
        // side by side, and FindPropertyEditor chooses between them.
        if (r->PropertyType == &propertyType && r->ComponentClass == componentClass
            && AnsiSameText(r->PropertyName, propertyName)) {
            r->EditorClass = std::move(editorClass);
            return;
        }
    }
    // Each registration has its own heap block, so growth of the vector does not move it and
    // pointers handed out by FindPropertyEditor stay valid.
    FEditors.push_back(std::make_unique<TEditorRegistration>(TEditorRegistration {
        &propertyType, componentClass, std::move(propertyName), std::move(editorClass) }));
}

namespace {

// Steps from the class up to the root; -1 for "any class".
int ClassDepth(const TClassInfo* c)
{
    // Starting at -1 puts the null class below the root, which gets 0. TPanel comes out two deeper
    // than TControl, with TWinControl between them.
    int depth = -1;
    for (; c; c = c->Parent())
        ++depth;
    return depth;
}

} // namespace

const TPropertyEditorClass* TDesignRegistry::FindPropertyEditor(
    const TTypeInfo& propertyType, const TClassInfo& componentClass, std::string_view propertyName) const
{
    const TEditorRegistration* best = nullptr;
    // A name outranks any class depth: an entry for "Caption" with a null class beats a nameless
    // entry for TPanel. Depth decides only between two named or two nameless entries, and since
    // all matching classes lie on one chain of ancestors, the deeper one is the nearer.
    auto moreSpecific = [](const TEditorRegistration& a, const TEditorRegistration& b) {
        if (a.PropertyName.empty() != b.PropertyName.empty())
            return !a.PropertyName.empty();
        return ClassDepth(a.ComponentClass) > ClassDepth(b.ComponentClass);
    };
    for (const auto& r : FEditors) {
        const bool matches = r->PropertyType == &propertyType
            && (!r->ComponentClass || componentClass.InheritsFrom(*r->ComponentClass))
            && (r->PropertyName.empty() || AnsiSameText(r->PropertyName, propertyName));
        if (matches && (!best || !moreSpecific(*best, *r)))
            best = r.get();
    }
    return best ? &best->EditorClass : nullptr;
}

TDesignRegistry& DesignRegistry()
{
    // Built on the first call, so a registration made during static initialization elsewhere finds
    // it ready.
    static TDesignRegistry registry;
    return registry;
}

void RegisterComponents(const std::string& page, const std::vector<const TClassInfo*>& classes)
{
    DesignRegistry().RegisterComponents(page, classes);
}

void RegisterPropertyEditor(const TTypeInfo& propertyType, const TClassInfo* componentClass,
    std::string propertyName, TPropertyEditorClass editorClass)
{
    DesignRegistry().RegisterPropertyEditor(
        propertyType, componentClass, std::move(propertyName), std::move(editorClass));
}

// ---- TObjectInspector

TObjectInspector::TObjectInspector(const TDesignRegistry& registry)
    : FRegistry(registry)
{
}

void TObjectInspector::Select(std::vector<TPersistent*> selection)
{
    // Resolve dereferences every selected object without a null test.
    assert(std::find(selection.begin(), selection.end(), nullptr) == selection.end());
    FSelection = std::move(selection);
}

bool TObjectInspector::Resolve(std::string_view propertyName, TResolved& resolved) const
{
    // PropertyNames passes the same object in for one name after another, so the results of the
    // previous name must be cleared first.
    resolved = {};
    for (TPersistent* obj : FSelection) {
        const TPropInfo* prop = vcl::GetPropInfo(*obj, propertyName);
        if (!prop)
            return false;
        const TPropertyEditorClass* editorClass
            = FRegistry.FindPropertyEditor(*prop->PropType, obj->ClassType(), prop->Name);
        if (!editorClass)
            editorClass = &DefaultPropertyEditorClass();
        // Both comparisons are by address. Objects without a registered editor agree because the
        // default class is a single static object, while two registrations count as different even
        // if their editor classes have the same name.
        if (!resolved.Selection.empty()
            && (prop->PropType != resolved.Selection.front().PropInfo->PropType
                || editorClass != resolved.EditorClass))
            return false;
        resolved.EditorClass = editorClass;
        resolved.Selection.push_back({ obj, prop });
    }
    if (resolved.Selection.empty())
        return false;
    // Attributes come from an editor instance, so a temporary one is made from a copy of the
    // selection, leaving the original for CreateEditor. A single object skips this step, since
    // paMultiSelect does not matter for it.
    if (resolved.Selection.size() > 1
        && !resolved.EditorClass->Create(resolved.Selection)->GetAttributes().Contains(paMultiSelect))
        return false;
    return true;
}

std::string TObjectInspector::QualifiedName(std::string_view propertyName) const
{
    // With nothing selected there is no class to name, and the message carries the bare property
    // name.
    const std::string className = FSelection.empty() ? std::string() : FSelection.front()->ClassName() + ".";
    return className + std::string(propertyName);
}

std::vector<std::string> TObjectInspector::PropertyNames() const
{
    std::vector<std::string> names;
    if (FSelection.empty())
        return names;
    TResolved resolved;
    // The first object's properties are enough as candidates, because a shown property must be
    // published by every selected object.
    for (const TPropInfo* prop : FSelection.front()->ClassType().AllProps())
        if (Resolve(prop->Name, resolved))
            names.push_back(prop->Name);
    return names;
}

const TPropertyEditorClass* TObjectInspector::EditorClass(std::string_view propertyName) const
{
    TResolved resolved;
    return Resolve(propertyName, resolved) ? resolved.EditorClass : nullptr;
}

std::unique_ptr<TPropertyEditor> TObjectInspector::CreateEditor(std::string_view propertyName) const
{
    TResolved resolved;
    if (!Resolve(propertyName, resolved))
        throw EPropertyError("Property " + QualifiedName(propertyName) + " is not shown for the selection");
    // The editor takes over the list but only points to the objects, so they must outlive it.
    return resolved.EditorClass->Create(std::move(resolved.Selection));
}

std::string TObjectInspector::GetValue(std::string_view propertyName) const
{
    return CreateEditor(propertyName)->GetValue();
}

std::vector<std::string> TObjectInspector::GetValues(std::string_view propertyName) const
{
    const std::unique_ptr<TPropertyEditor> editor = CreateEditor(propertyName);
    const TPropertyAttributes attributes = editor->GetAttributes();
    std::vector<std::string> values;
    if (!attributes.Contains(paValueList))
        return values;
    editor->GetValues([&values](const std::string& v) { values.push_back(v); });
    // The stable sort keeps values that compare as equal in the order the editor passed them.
    if (attributes.Contains(paSortList))
        std::stable_sort(values.begin(), values.end(),
            [](const std::string& a, const std::string& b) { return AnsiCompareText(a, b) < 0; });
    return values;
}

void TObjectInspector::SetValue(std::string_view propertyName, const std::string& value) const
{
    const std::unique_ptr<TPropertyEditor> editor = CreateEditor(propertyName);
    // The base editor's SetValue does not look at paReadOnly, so the test has to come before the
    // call.
    if (editor->GetAttributes().Contains(paReadOnly))
        throw EPropertyError("Property " + QualifiedName(propertyName) + " is read-only");
    editor->SetValue(value);
}

} // namespace vcl
