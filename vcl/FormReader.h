// Reading a text form file into live components and the document the
// writer needs (see FormFiles.h for the rules).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FormDocument.h"
#include "FormFiles.h"
#include "FormLexer.h"

namespace vcl::formfile {

// One value as parsed; the reader assigns it where a property takes it.
struct TValue {
    TTokenKind Kind = TTokenKind::Eof; // Symbol: '[' set, '(' list, '<' collection
    std::size_t Begin = 0;
    std::string Text;
    std::int64_t Int = 0;
    double Float = 0;
    std::vector<TValue> Items; // list items; set elements (as identifiers or integers)
};

// What reading a form file gives: the root (owning every other component),
// the document in file order and the components in file order.
struct TReadForm {
    std::deque<TObjectNode> Objects;
    std::vector<TComponent*> Components;
    std::unique_ptr<TComponent> Root;
};

class TFormReader {
public:
    // `text` and `fileName` must outlive the reader.
    TFormReader(std::string_view text, const std::string& fileName, const TFormReadOptions& options);

    // Reads the whole file into `form`, runs every Loaded and records what
    // the writer compares against. EFormFileError on any failure.
    void Read(TReadForm& form);
    // Reads the value again that a completed Read found after `prop`'s '='.
    TFormValue ReadFileValue(const TPropNode& prop);

private:
    [[noreturn]] void Fail(std::size_t offset, const std::string& text) const { FLex.Fail(offset, text); }
    const TToken& Tok() const { return FLex.Token(); }
    void EnterLevel(std::size_t offset);
    void LeaveLevel() { --FDepth; }
    TAnchor AnchorOf(const TToken& tok) const;

    TComponent* ReadObject(TComponent* enclosing, TComponent* owner);
    void ReadObjectHeader(std::string& name, std::size_t& nameBegin, TToken& classToken);
    // The root when `owner` is null.
    TComponent* MakeComponent(const TToken& header, const std::string& className, TComponent* owner);
    void PlaceComponent(
        TComponent* component, TComponent* enclosing, const std::string& name, std::size_t nameBegin);
    void ReadProperties(TPersistent* host, THostNode& node, const std::string& defaultIndent);
    void ReadProperty(TPersistent* host, THostNode& node);
    TValue ReadValue();
    void ReadStringValue(TValue& value);
    void ReadSetValue(TValue& value);
    void ReadListValue(TValue& value);
    void ReadCollection(TCollection* collection, TPropNode& prop);
    std::string Describe(const TPropNode& prop) const;

    // False for a value that is kept as text only (a component reference).
    bool Assign(const TTarget& target, const TValue& value, const TPropNode& prop);
    bool AssignKind(const TTarget& target, const TValue& value, const TPropNode& prop);
    void AssignLines(TStrings& lines, const TValue& value, const TPropNode& prop);
    void AssignString(TPersistent& holder, const TPropInfo& p, const TValue& value, const TPropNode& prop);
    void AssignMethod(TPersistent& holder, const TPropInfo& p, const TValue& value, const TPropNode& prop);
    void AssignEnumeration(
        TPersistent& holder, const TPropInfo& p, const TValue& value, const TPropNode& prop);
    void AssignSet(TPersistent& holder, const TPropInfo& p, const TValue& value, const TPropNode& prop);
    void AssignOrdinal(TPersistent& holder, const TPropInfo& p, const TValue& value, const TPropNode& prop);
    void AssignFloat(TPersistent& holder, const TPropInfo& p, const TValue& value, const TPropNode& prop);
    [[noreturn]] void FailInvalid(std::size_t at, const TPropNode& prop, const std::string& expected) const;
    void RequireSetter(bool hasSetter, const TPropNode& prop) const;

    void RunLoaded(TReadForm& form);

    TFormLexer FLex;
    TFormReadOptions FOptions;
    int FDepth = 0;
    TReadForm* FForm = nullptr;
    TObjectNode* FCurrentObject = nullptr;
};

} // namespace vcl::formfile
