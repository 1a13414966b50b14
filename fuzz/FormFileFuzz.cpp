// The form-file reader: any bytes give a form or EFormFileError, never
// another error, a crash or a hang. A form it read writes back as the bytes
// it was read from (nothing changed), and that reads as the same form.
// The converter: any bytes give a binary form or EFormFileError; a binary
// form it made converts back to text, and that (without a code page, where
// no string changes its tag) to the same binary form.
#include <optional>
#include <string>

#include "FormFuzzSupport.h"
#include "vcl/FormClasses.h"
#include "vcl/FormConvert.h"

using namespace vcl;
using xktfuzz::Check;

namespace {

void CheckConversion(const std::string& text, std::optional<int> codePage)
{
    const std::optional<std::string> binary
        = xktfuzz::ConvertedOrRefused([&] { return FormTextToBinary(text, "fuzz.dfm", codePage); }, "binary");
    if (!binary)
        return;
    std::string again;
    try {
        again = FormTextToBinary(FormBinaryToText(*binary, "fuzz.dfm", codePage), "fuzz.dfm", codePage);
    } catch (const std::exception& e) {
        Check(false, "a binary form the converter made converts to text and back", e.what());
    }
    Check(codePage || again == *binary, "a binary form the converter made comes back the same through text",
        xktfuzz::Shown(*binary) + "\n---\n" + xktfuzz::Shown(again));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool registered = (RegisterStandardClasses(), true);
    (void)registered;
    const std::string text(reinterpret_cast<const char*>(data), size);
    CheckConversion(text, std::nullopt);
    CheckConversion(text, 1251);
    std::unique_ptr<TFormFile> form = xktfuzz::ReadForm(text, "the input");
    if (!form)
        return 0;
    std::unique_ptr<TFormFile> again = xktfuzz::CheckWritesBackAsRead(*form, text);
    Check(again->Write() == text, "the written form writes back the same");
    return 0;
}
