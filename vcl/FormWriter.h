// Writing a form file back: values in the IDE's notation, and the patches
// that turn the text as read into the text for the components' state.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FormDocument.h"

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

// Collects the changes of a form against its text, in file order, and
// applies them.
class TFormWriter {
public:
    TFormWriter(const std::string& fileName, std::string lineBreak);

    void WriteObject(const TObjectNode& node);
    // `text` with the changes collected so far.
    std::string Render(std::string_view text) const;

private:
    // A stretch of the text replaced by new text.
    struct TTextPatch {
        std::size_t Begin;
        std::size_t End;
        std::string Text;
    };

    TLayout LayoutFor(std::string indent, const std::string& subject) const;
    void WriteHost(TPersistent& host, const THostNode& node, const std::string& owner);
    void WriteProp(TPersistent& host, const TPropNode& prop, const std::string& owner);
    void WriteCollection(TCollection& collection, const TPropNode& prop, const std::string& subject);
    void Insert(const TAnchor& anchor, const std::string& line);

    const std::string& FFileName;
    std::string FLineBreak;
    std::vector<TTextPatch> FPatches;
};

} // namespace vcl::formfile
