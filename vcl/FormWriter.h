// Writing a form file back: values in the IDE's text notation, and the
// patches that turn the file as read into the file for the components'
// state, in the file's own format.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FormDocument.h"
#include "SysFiles.h"

namespace vcl::formfile {

// Where and how a value is written: the indentation of its property's line
// and the line break. Values are compared in the canonical layout. A layout
// for a file refuses strings the reader would refuse, naming `Subject`.
struct TLayout {
    std::string Indent;
    std::string LineBreak;
    const std::string* FileName = nullptr;
    std::string Subject;

    TLayout Nested(std::string indent) const { return { std::move(indent), LineBreak, FileName, Subject }; }
};

inline const TLayout CanonicalLayout { "", "\n", nullptr, {} };

// The value written after "Name =", with its leading space; nullopt for a
// kind that has no text form.
std::optional<std::string> FormatValue(const TTarget& target, const TLayout& layout);
// The target's value now, to compare with later; nullopt for a kind that
// has no text form.
std::optional<TRecordedValue> RecordValue(const TTarget& target);
// Whether FormatValue in the canonical layout gives for the target what it
// gave for `recorded`, without holding a list's text whole; nullopt for a
// kind that has no text form.
std::optional<bool> ValueMatches(const TTarget& target, const TRecordedValue& recorded);
// EFormFileError (Line 0) for a string the reader would refuse (longer than
// MaxFormStringLength) when the layout is for a file.
void CheckWritableString(std::string_view value, const TLayout& layout);
// A string value after "Name =": on the same line when it is one piece,
// otherwise from the next line on, indented one step further.
std::string FormatStringValue(std::string_view value, const TLayout& layout);
// The same for bytes of a code page (a binary form's byte string): raw in
// quotes, as the IDE writes text of its code page, also where they happen
// to be UTF-8 as well.
std::string FormatByteStringValue(std::string_view bytes, const TLayout& layout);

// A stretch of the file replaced by new bytes, which are produced when the
// file is rendered, so that a list of many lines is never held as text.
struct TPatch {
    std::size_t Begin;
    std::size_t End;
    TProduceBytes Produce;
};

// Produces `bytes`.
TProduceBytes Bytes(std::string bytes);

// How one format spells what the writer changes.
class TFormSyntax {
public:
    virtual ~TFormSyntax() = default;
    // What replaces the value of `prop` (from EqualsEnd to ValueEnd); what
    // the value cannot be written for is raised here, not when producing.
    virtual TProduceBytes Value(
        const TTarget& target, const TPropNode& prop, const TLayout& layout) const = 0;
    // What replaces a collection whose item count changed.
    virtual std::string Collection(const TCollection& collection, const TLayout& layout) const = 0;
    // A property the file does not mention; empty when it has no written form.
    virtual std::string Property(
        TPersistent& host, const TPublishedPath& path, const TLayout& layout) const = 0;
    // What is inserted at `anchor` for a Property().
    virtual std::string Insertion(
        const TAnchor& anchor, const std::string& property, const TLayout& layout) const = 0;
    // The patch that gives the object its new name.
    virtual TPatch Rename(const TObjectNode& node, const std::string& name, const TLayout& layout) const = 0;
};

// The text format's syntax.
const TFormSyntax& TextSyntax();

// Collects the changes of a form against its file, in file order, and
// applies them.
class TFormWriter {
public:
    TFormWriter(const std::string& fileName, std::string lineBreak, const TFormSyntax& syntax);

    void WriteObject(const TObjectNode& node);
    // `data` with the changes collected so far, while the components stay
    // as they were when collected.
    std::string Render(std::string_view data) const;
    void Render(std::string_view data, TByteSink& out) const;

private:
    TLayout LayoutFor(std::string indent, const std::string& subject) const;
    void WriteHost(TPersistent& host, const THostNode& node, const std::string& owner);
    void WriteProp(TPersistent& host, const TPropNode& prop, const std::string& owner);
    void WriteCollection(TCollection& collection, const TPropNode& prop, const std::string& subject);
    void Insert(const TAnchor& anchor, const std::string& property);

    const std::string& FFileName;
    std::string FLineBreak;
    const TFormSyntax& FSyntax;
    std::vector<TPatch> FPatches;
};

} // namespace vcl::formfile
