// Reading a binary form file: the same components, properties, ownership
// and Loaded order as from its text twin (see FormFiles.h).
#pragma once

#include <string>
#include <string_view>

#include "FormBinary.h"
#include "FormBuilder.h"

namespace vcl::formfile {

class TBinaryFormReader : private TFormBuilder {
public:
    // `data` and `fileName` must outlive the reader.
    TBinaryFormReader(
        std::string_view data, const std::string& fileName, TReadForm& form, const TFormReadOptions& options);

    // Reads the whole file into the form, runs every Loaded and records
    // what the writer compares against. EFormFileError, naming the byte
    // offset, on any failure.
    TBinaryLayout Read();
    // Reads the value again that a completed Read found at `prop`'s tag.
    TFormValue ReadFileValue(const TPropNode& prop);

private:
    EFormFileError ErrorAt(std::size_t offset, const std::string& text) const override
    {
        return FCursor.ErrorAt(offset, text);
    }

    void ReadObject(TComponent* enclosing, TComponent* owner);
    TObjectHeader ReadObjectHeader();
    bool StatesFormProperty();
    void ReadProperties(TPersistent* host, THostNode& node);
    void ReadProperty(TPersistent* host);
    void ReadCollection(TCollection* collection, TPropNode& prop);
    TValue ReadValue();
    void ReadTaggedValue(TBinaryTag tag, TValue& value);
    void ReadNumber(TBinaryTag tag, TValue& value);
    void ReadText(TBinaryTag tag, TValue& value);
    void ReadListItems(TValue& value);
    void ReadSetItems(TValue& value);
    // An integer value: its tag, then 1, 2, 4 or 8 bytes.
    std::int64_t ReadInteger();

    TBinaryCursor FCursor;
    int FCodePage = 0; // of byte strings; 0: the bytes as they are
};

} // namespace vcl::formfile
