// The binary form reader: any bytes after the signature give a form or
// EFormFileError, never another error, a crash or a hang. A form it read
// writes back as the bytes it was read from, and its text form converts
// without another error.
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "vcl/FormClasses.h"
#include "vcl/FormConvert.h"
#include "vcl/FormFiles.h"

using namespace vcl;
using xktfuzz::Check;

namespace {

std::vector<std::string> Components(const TFormFile& form)
{
    std::vector<std::string> names;
    for (const TComponent* component : form.FileComponents())
        names.push_back(component->Name() + ": " + component->ClassName());
    return names;
}

// Inputs that do not start as a binary form get the signature, so that the
// fuzzer does not spend its time on text.
std::string BinaryForm(std::string data)
{
    if (data.rfind("TPF0", 0) == 0 || data.rfind(std::string("\xFF\x0A\x00", 3), 0) == 0)
        return data;
    return "TPF0" + data;
}

std::unique_ptr<TFormFile> Read(const std::string& data, const char* what)
{
    try {
        return TFormFile::Parse(data, "fuzz.dfm");
    } catch (const EFormFileError&) {
        return nullptr;
    } catch (const std::exception& e) {
        Check(
            false, "the reader raises EFormFileError and nothing else", std::string(what) + ": " + e.what());
    }
    return nullptr;
}

void CheckConversion(const std::string& data)
{
    try {
        FormTextToBinary(FormBinaryToText(data, "fuzz.dfm"), "fuzz.dfm");
    } catch (const EFormFileError&) {
    } catch (const std::exception& e) {
        Check(false, "conversion raises EFormFileError and nothing else", e.what());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    static const bool registered = (RegisterStandardClasses(), true);
    (void)registered;
    const std::string data = BinaryForm(std::string(reinterpret_cast<const char*>(bytes), size));
    CheckConversion(data);
    std::unique_ptr<TFormFile> form = Read(data, "the input");
    if (!form)
        return 0;
    Check(form->Format() == TFormFormat::Binary, "the input is read as a binary form");
    std::string written;
    try {
        written = form->Write();
    } catch (const std::exception& e) {
        Check(false, "a form read unchanged can be written", e.what());
    }
    Check(written == data, "a form read unchanged writes back the bytes it was read from",
        xktfuzz::Shown(written));
    std::unique_ptr<TFormFile> again = Read(written, "the written form");
    Check(again != nullptr, "a written form can be read");
    Check(Components(*again) == Components(*form), "the written form has the same components");
    return 0;
}
