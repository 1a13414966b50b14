// What a form file's reader does with what it reads, whatever the file's
// format: makes the components with their owners and parents, assigns each
// value where a property takes it, runs Loaded, and records the document
// the writer compares against. A reader derives from TFormBuilder and says
// where in its file a fault lies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FormDocument.h"
#include "FormFiles.h"
#include "FormLexer.h"

namespace vcl::formfile {

// One value as parsed; the builder assigns it where a property takes it.
// A binary file's values come in the same kinds: every string kind is a
// String, False, True and nil are identifiers.
struct TValue {
    TTokenKind Kind = TTokenKind::Eof; // Symbol: '[' set, '(' list
    std::size_t Begin = 0;
    std::string Text;
    std::int64_t Int = 0;
    double Float = 0;
    std::vector<TValue> Items; // list items; set elements (as identifiers or integers)
};

// The value as TFormFile reports it to its users.
TFormValue FileValueOf(const TValue& value);

// Properties a form's file states and a data module's or a frame's never
// does; a form always states some of them (its client size, TextHeight).
bool IsFormOnlyProperty(std::string_view name);

// What reading a form file gives: the root (owning every other component),
// the document in file order and the components in file order.
struct TReadForm {
    std::deque<TObjectNode> Objects;
    std::vector<TComponent*> Components;
    std::unique_ptr<TComponent> Root;
};

enum class TObjectKind { Object, Inherited, Inline };

// An object's header as read: "object Name: TClass" or its binary form.
struct TObjectHeader {
    TObjectKind Kind = TObjectKind::Object;
    std::string Name;
    std::string ClassName;
    std::size_t HeaderBegin = 0;
    std::size_t NameBegin = 0; // where the name is, or would be written
    std::size_t ClassBegin = 0;
    // For a root of a class nobody registered: whether its own properties
    // show a form; a data module's or a frame's do not, and it then gets no
    // Caption. A reader that cannot tell leaves it true.
    bool ShowsForm = true;
};

class TFormBuilder {
public:
    TFormBuilder(TReadForm& form, const TFormReadOptions& options);
    TFormBuilder(const TFormBuilder&) = delete;
    TFormBuilder& operator=(const TFormBuilder&) = delete;

protected:
    ~TFormBuilder() = default;

    // The error at `offset` of the reader's file.
    virtual EFormFileError ErrorAt(std::size_t offset, const std::string& text) const = 0;
    [[noreturn]] void Fail(std::size_t offset, const std::string& text) const { throw ErrorAt(offset, text); }

    // Each object, collection item and list opens a level; EFormFileError
    // past MaxFormNesting.
    void EnterLevel(std::size_t offset);
    void LeaveLevel() { --FDepth; }

    // Makes, names and places the object's component (the root when
    // `owner` is null) and returns its node, now the current object.
    TObjectNode& BeginObject(const TObjectHeader& header, TComponent* enclosing, TComponent* owner);
    // Makes `outer` the current object again once `node`'s properties are read.
    void EndObjectProperties(TObjectNode* outer) { FCurrentObject = outer; }
    TObjectNode* CurrentObject() const { return FCurrentObject; }
    // Who owns the objects nested in this one: the root, or the nearest frame.
    static TComponent* ChildOwner(const TObjectHeader& header, TComponent* component, TComponent* owner);

    // Assigns `value` to the property `prop` names on `host` (null: an
    // object nobody publishes) and records how the writer treats it; the
    // value's strings move into the property.
    void BindValue(TPersistent* host, TPropNode& prop, TValue&& value);
    // The collection `prop` names on `host`, emptied for the items that
    // follow; null when nobody publishes it. EFormFileError at `at` when the
    // property is published and not a collection.
    TCollection* BindCollection(TPersistent* host, TPropNode& prop, std::size_t at);
    // Keeps a property read for the host being read at this level.
    void AddProperty(TPropNode&& prop);
    // Once a host's properties are read: gives it those AddProperty kept.
    void EndProperties(THostNode& node);
    // Runs every Loaded, in file order, and records what the writer compares against.
    void Finish();

    std::string Describe(const TPropNode& prop) const;

private:
    TComponent* MakeComponent(const TObjectHeader& header, TComponent* owner);
    void PlaceComponent(TComponent* component, TComponent* enclosing, const TObjectHeader& header);

    // False for a value that is kept as text only (a component reference).
    bool Assign(const TTarget& target, TValue& value, const TPropNode& prop);
    bool AssignKind(const TTarget& target, TValue& value, const TPropNode& prop);
    void AssignLines(TStrings& lines, TValue& value, const TPropNode& prop);
    void AssignString(TPersistent& holder, const TPropInfo& p, TValue& value, const TPropNode& prop);
    void AssignMethod(TPersistent& holder, const TPropInfo& p, const TValue& value, const TPropNode& prop);
    void AssignEnumeration(
        TPersistent& holder, const TPropInfo& p, const TValue& value, const TPropNode& prop);
    void AssignSet(TPersistent& holder, const TPropInfo& p, const TValue& value, const TPropNode& prop);
    void AssignOrdinal(TPersistent& holder, const TPropInfo& p, const TValue& value, const TPropNode& prop);
    void AssignFloat(TPersistent& holder, const TPropInfo& p, const TValue& value, const TPropNode& prop);
    [[noreturn]] void FailInvalid(std::size_t at, const TPropNode& prop, const std::string& expected) const;
    void RequireSetter(bool hasSetter, const TPropNode& prop) const;
    void RunLoaded();
    std::vector<TPropNode>& PendingProperties();

    TReadForm& FForm;
    TFormReadOptions FOptions;
    int FDepth = 0;
    TObjectNode* FCurrentObject = nullptr;
    // Per level, the properties read so far of the host being read there;
    // each list keeps its buffer, so that a host's take one allocation.
    std::vector<std::vector<TPropNode>> FPendingProps;
    TPropLookup FLookup;
};

} // namespace vcl::formfile
