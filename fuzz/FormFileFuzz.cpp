// The form-file reader: any bytes give a form or EFormFileError, never
// another error, a crash or a hang. A form it read writes back as the bytes
// it was read from (nothing changed), and that reads as the same form.
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "vcl/FormClasses.h"
#include "vcl/FormFiles.h"
#include "vcl/Forms.h"

using namespace vcl;
using xktfuzz::Check;

namespace {

// Names and classes of the components read, in file order.
std::vector<std::string> Components(const TFormFile& form)
{
    std::vector<std::string> names;
    for (const TComponent* component : form.FileComponents())
        names.push_back(component->Name() + ": " + component->ClassName());
    return names;
}

std::unique_ptr<TFormFile> Read(std::string text, const char* what)
{
    try {
        return TFormFile::Parse(std::move(text), "fuzz.dfm");
    } catch (const EFormFileError&) {
        return nullptr;
    } catch (const std::exception& e) {
        Check(
            false, "the reader raises EFormFileError and nothing else", std::string(what) + ": " + e.what());
    }
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool registered = (RegisterStandardClasses(), true);
    (void)registered;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<TFormFile> form = Read(text, "the input");
    if (!form)
        return 0;
    std::string written;
    try {
        written = form->Write();
    } catch (const std::exception& e) {
        Check(false, "a form read unchanged can be written", e.what());
    }
    Check(written == text, "a form read unchanged writes back the bytes it was read from",
        xktfuzz::Shown(written));
    std::unique_ptr<TFormFile> again = Read(written, "the written form");
    Check(again != nullptr, "a written form can be read");
    Check(Components(*again) == Components(*form), "the written form has the same components");
    Check(again->Write() == written, "the written form writes back the same");
    return 0;
}
