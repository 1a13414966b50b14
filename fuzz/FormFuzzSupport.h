// What the text and the binary form-file targets check alike: a form is read
// or refused with EFormFileError, and one read unchanged writes back as read.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "vcl/FormFiles.h"

namespace xktfuzz {

// Names and classes of the components read, in file order.
inline std::vector<std::string> Components(const vcl::TFormFile& form)
{
    std::vector<std::string> names;
    for (const vcl::TComponent* component : form.FileComponents())
        names.push_back(component->Name() + ": " + component->ClassName());
    return names;
}

// The form `data` holds, or null when the reader refuses it with EFormFileError.
inline std::unique_ptr<vcl::TFormFile> ReadForm(const std::string& data, const char* what)
{
    try {
        return vcl::TFormFile::Parse(data, "fuzz.dfm");
    } catch (const vcl::EFormFileError&) {
        return nullptr;
    } catch (const std::exception& e) {
        Check(
            false, "the reader raises EFormFileError and nothing else", std::string(what) + ": " + e.what());
    }
    return nullptr;
}

// What `convert` makes of the form, or nullopt when the converter refuses
// it with EFormFileError; `direction` names the conversion.
template <class F> std::optional<std::string> ConvertedOrRefused(F&& convert, const char* direction)
{
    try {
        return convert();
    } catch (const vcl::EFormFileError&) {
        return std::nullopt;
    } catch (const std::exception& e) {
        Check(false, std::string("conversion to ") + direction + " raises EFormFileError and nothing else",
            e.what());
    }
    return std::nullopt;
}

// `form`, read from `data` and left unchanged, writes back as `data`, which
// reads as the same components; returns that second reading.
inline std::unique_ptr<vcl::TFormFile> CheckWritesBackAsRead(
    const vcl::TFormFile& form, const std::string& data)
{
    std::string written;
    try {
        written = form.Write();
    } catch (const std::exception& e) {
        Check(false, "a form read unchanged can be written", e.what());
    }
    Check(written == data, "a form read unchanged writes back the bytes it was read from", Shown(written));
    std::unique_ptr<vcl::TFormFile> again = ReadForm(written, "the written form");
    Check(again != nullptr, "a written form can be read");
    Check(Components(*again) == Components(form), "the written form has the same components");
    return again;
}

} // namespace xktfuzz
