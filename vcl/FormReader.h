// Reading a text form file (see FormFiles.h for the rules).
#pragma once

#include <string>
#include <string_view>

#include "FormBuilder.h"
#include "FormLexer.h"

namespace vcl::formfile {

class TFormReader : private TFormBuilder {
public:
    // `text` and `fileName` must outlive the reader.
    TFormReader(
        std::string_view text, const std::string& fileName, TReadForm& form, const TFormReadOptions& options);

    // Reads the whole file into the form, runs every Loaded and records
    // what the writer compares against. EFormFileError on any failure.
    void Read();
    // Reads the value again that a completed Read found after `prop`'s '='.
    TFormValue ReadFileValue(const TPropNode& prop);

private:
    EFormFileError ErrorAt(std::size_t offset, const std::string& text) const override
    {
        return FLex.ErrorAt(offset, text);
    }
    const TToken& Tok() const { return FLex.Token(); }
    TAnchor AnchorOf(const TToken& tok) const;

    void ReadObject(TComponent* enclosing, TComponent* owner);
    TObjectHeader ReadObjectHeader();
    // Reads ahead over the object's own properties: true when one of them
    // is a property only a form has.
    bool StatesFormProperty();
    void ReadProperties(TPersistent* host, THostNode& node, const std::string& defaultIndent);
    void ReadProperty(TPersistent* host, THostNode& node);
    TValue ReadValue();
    void ReadStringValue(TValue& value);
    void ReadSetValue(TValue& value);
    void ReadListValue(TValue& value);
    void ReadCollection(TCollection* collection, TPropNode& prop);

    TFormLexer FLex;
};

} // namespace vcl::formfile
