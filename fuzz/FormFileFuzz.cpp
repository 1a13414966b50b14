// The form-file reader: any bytes give a form or EFormFileError, never
// another error, a crash or a hang. A form it read writes back as the bytes
// it was read from (nothing changed), and that reads as the same form.
#include <string>

#include "FormFuzzSupport.h"
#include "vcl/FormClasses.h"

using namespace vcl;
using xktfuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool registered = (RegisterStandardClasses(), true);
    (void)registered;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<TFormFile> form = xktfuzz::ReadForm(text, "the input");
    if (!form)
        return 0;
    std::unique_ptr<TFormFile> again = xktfuzz::CheckWritesBackAsRead(*form, text);
    Check(again->Write() == text, "the written form writes back the same");
    return 0;
}
