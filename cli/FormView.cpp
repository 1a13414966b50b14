/*
 * Prints the form held by a session in two ways: an indented tree and one JSON object. Both gather
 * the components through ShownComponents and read each one's properties through ViewOf, which
 * leaves a property unset where the component lacks it. The tree then nests the components by
 * means of ContainerOf, while the JSON lists them flat in the form's own order. Nothing here
 * changes the session, so the output shows the components as they stand at the call, for instance
 * after a Switch.
 */
#include "FormView.h"

#include <map>
#include <optional>
#include <ostream>
#include <vector>

#include "TextOut.h"
#include "component/XKTLang.h"
#include "vcl/Controls.h"
#include "vcl/Menus.h"

namespace xktcli {

namespace {

// An unset optional means that the component has no such property, which differs from one that is
// set but empty: the JSON prints an empty caption, the tree leaves it out. Component points into
// the session's form and is not owned.
struct TComponentView {
    const vcl::TComponent* Component = nullptr;
    std::optional<std::string> Caption;
    std::optional<std::string> Hint;
    std::optional<std::string> Text;
    std::optional<int> Charset;
    std::optional<std::vector<std::string>> Items;
    // Set together with Items and null otherwise, so it may be printed only where Items is set.
    const char* ItemName = nullptr; // "section" or "panel"
};

// Looks the property up by name at run time, so one function serves every component class. A
// property of that name whose type is not one of the three string kinds counts as absent, so
// GetStrProp is not called for it.
std::optional<std::string> StringProperty(const vcl::TComponent& component, std::string_view name)
{
    const vcl::TPropInfo* prop = vcl::GetPropInfo(component, name);
    if (!prop)
        return std::nullopt;
    switch (prop->Kind()) {
    case vcl::TTypeKind::tkLString:
    case vcl::TTypeKind::tkString:
    case vcl::TTypeKind::tkWString:
        return vcl::GetStrProp(component, *prop);
    default:
        return std::nullopt;
    }
}

// Takes two steps, first the Font object and then its Charset; a missing one at either step gives
// no value instead of a default.
std::optional<int> FontCharset(const vcl::TComponent& component)
{
    const vcl::TPersistent* font = vcl::GetObjectProp(component, "Font");
    const vcl::TPropInfo* charset = font ? vcl::GetPropInfo(*font, "Charset") : nullptr;
    if (!charset)
        return std::nullopt;
    return static_cast<int>(vcl::GetOrdProp(*font, *charset));
}

// Keeps the collection's order, so an index in the output is the item's index in the collection.
// Each item's Text is read without a check that it exists, so pass only collections that
// TextItemsOf returned.
std::vector<std::string> ItemTexts(const vcl::TCollection& items)
{
    std::vector<std::string> texts;
    for (int i = 0; i < items.Count(); ++i)
        texts.push_back(vcl::GetStrProp(*items.Items(i), "Text"));
    return texts;
}

TComponentView ViewOf(const vcl::TComponent& component)
{
    TComponentView view;
    view.Component = &component;
    view.Caption = StringProperty(component, "Caption");
    view.Hint = StringProperty(component, "Hint");
    view.Text = StringProperty(component, "Text");
    view.Charset = FontCharset(component);
    if (const XKTLang::TTextItems items = XKTLang::TextItemsOf(&component); items.Items) {
        view.Items = ItemTexts(*items.Items);
        view.ItemName = items.ItemName;
    }
    return view;
}

// Goes through the form's Components list and drops what was not made from the form file, such as
// an added TXKTLang. The pointers stay the form's, so the session must outlive the result.
std::vector<const vcl::TComponent*> ShownComponents(const TFormSession& session)
{
    std::vector<const vcl::TComponent*> shown;
    const vcl::TComponent& form = session.Form();
    for (int i = 0; i < form.ComponentCount(); ++i)
        if (session.IsFromFile(*form.Components(i)))
            shown.push_back(form.Components(i));
    return shown;
}

// Where each component sits: a control in its parent control, a menu item
// in its menu or menu item. Components without one sit on the form.
std::map<const vcl::TComponent*, const vcl::TComponent*> ContainerOf(
    const std::vector<const vcl::TComponent*>& components)
{
    std::map<const vcl::TComponent*, const vcl::TComponent*> container;
    // The lambda receives itself as an argument because it cannot name itself to recurse.
    // Top-level items are mapped to the menu rather than to its Items root: for a menu M with item
    // A holding item B, A gets M and B gets A.
    auto addMenuItems = [&](auto& self, const vcl::TMenuItem& items, const vcl::TComponent* owner) -> void {
        for (int i = 0; i < items.Count(); ++i) {
            container[items.Items(i)] = owner;
            self(self, *items.Items(i), items.Items(i));
        }
    };
    // A control with no parent gets no entry here, and a missing entry is what makes PrintFormTree
    // put it on the form.
    for (const vcl::TComponent* c : components) {
        if (auto* control = dynamic_cast<const vcl::TControl*>(c); control && control->Parent())
            container[c] = control->Parent();
        if (auto* menu = dynamic_cast<const vcl::TMenu*>(c))
            addMenuItems(addMenuItems, *menu->Items(), menu);
    }
    return container;
}

void PrintViewLines(const TComponentView& view, const std::string& indent, std::ostream& out)
{
    const std::pair<const char*, const std::optional<std::string>*> texts[] = {
        { "caption", &view.Caption },
        { "hint", &view.Hint },
        { "text", &view.Text },
    };
    // Empty texts are noise to a reader; the JSON output keeps them.
    for (const auto& [name, value] : texts)
        if (*value && !(*value)->empty())
            out << indent << name << " = " << QuotedText(**value) << '\n';
    if (view.Charset)
        out << indent << "charset = " << *view.Charset << '\n';
    // Unlike the texts above, empty items are printed too, each with its index from 0.
    if (view.Items)
        for (std::size_t i = 0; i < view.Items->size(); ++i)
            out << indent << view.ItemName << "[" << i << "] = " << QuotedText((*view.Items)[i]) << '\n';
}

const char* FormatName(const TFormSession& session)
{
    return session.File().Format() == vcl::TFormFormat::Binary ? "binary" : "text";
}

} // namespace

void PrintFormTree(const TFormSession& session, std::ostream& out)
{
    const vcl::TComponent& form = session.Form();
    const std::vector<const vcl::TComponent*> components = ShownComponents(session);
    const auto container = ContainerOf(components);
    // Turns the child-to-container map round. A control whose parent is the form and a component
    // without an entry both end up under &form, and siblings keep the order of the Components
    // list.
    std::map<const vcl::TComponent*, std::vector<const vcl::TComponent*>> children;
    for (const vcl::TComponent* c : components) {
        auto it = container.find(c);
        const vcl::TComponent* parent = it == container.end() ? &form : it->second;
        children[parent].push_back(c);
    }
    auto print = [&](auto& self, const vcl::TComponent& c, const std::string& indent) -> void {
        out << indent << c.Name() << ": " << c.ClassName() << '\n';
        // The format belongs to the whole file, so it is printed only once, under the root.
        if (&c == &form)
            out << indent << "  format = " << FormatName(session) << '\n';
        PrintViewLines(ViewOf(c), indent + "  ", out);
        if (auto it = children.find(&c); it != children.end())
            for (const vcl::TComponent* child : it->second)
                self(self, *child, indent + "  ");
    };
    print(print, form, "");
}

void PrintFormJson(const TFormSession& session, std::ostream& out, std::ostream& err)
{
    // One flag is shared by all JsonString calls and tested after the object is complete, so at
    // most one warning appears per form, however many texts were altered.
    bool lossy = false;
    auto json = [&](std::string_view text) { return JsonString(text, lossy); };
    const vcl::TComponent& form = session.Form();
    out << "{\"form\": " << json(form.Name()) << ", \"class\": " << json(form.ClassName())
        << ", \"format\": \"" << FormatName(session) << "\"";
    if (auto caption = StringProperty(form, "Caption"))
        out << ", \"caption\": " << json(*caption);
    out << ", \"components\": [";
    // The separator is written before each object: the first gets only a line break, the later
    // ones a comma as well, so no comma trails the last.
    const char* separator = "\n  ";
    const std::vector<const vcl::TComponent*> components = ShownComponents(session);
    for (const vcl::TComponent* c : components) {
        const TComponentView view = ViewOf(*c);
        out << separator << "{\"name\": " << json(c->Name()) << ", \"class\": " << json(c->ClassName());
        if (view.Caption)
            out << ", \"caption\": " << json(*view.Caption);
        if (view.Hint)
            out << ", \"hint\": " << json(*view.Hint);
        if (view.Text)
            out << ", \"text\": " << json(*view.Text);
        if (view.Charset)
            out << ", \"charset\": " << *view.Charset;
        if (view.Items) {
            out << ", \"items\": [";
            for (std::size_t i = 0; i < view.Items->size(); ++i)
                out << (i ? ", " : "") << json((*view.Items)[i]);
            out << "]";
        }
        out << "}";
        separator = ",\n  ";
    }
    // Without components no separator was written, so the array closes on the same line as
    // "components": [].
    out << (components.empty() ? "]}\n" : "\n]}\n");
    if (lossy)
        err << "xktlang: " << session.FormFileName()
            << ": texts that are not UTF-8 are shown with U+FFFD in the JSON output\n";
}

} // namespace xktcli
