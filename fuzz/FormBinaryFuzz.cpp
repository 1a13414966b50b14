// The binary form reader: any bytes after the signature give a form or
// EFormFileError, never another error, a crash or a hang. A form it read
// writes back as the bytes it was read from. Its text form, by the
// converter, converts back to binary, and that to the same text; in a code
// page, where characters may change tags, it still converts both ways.
#include <optional>
#include <string>

#include "FormFuzzSupport.h"
#include "vcl/FormClasses.h"
#include "vcl/FormConvert.h"

using namespace vcl;
using xktfuzz::Check;

namespace {

// Inputs that do not start as a binary form get the signature, so that the
// fuzzer does not spend its time on text.
std::string BinaryForm(std::string data)
{
    if (data.rfind("TPF0", 0) == 0 || data.rfind(std::string("\xFF\x0A\x00", 3), 0) == 0)
        return data;
    return "TPF0" + data;
}

void CheckConversion(const std::string& data, std::optional<int> codePage)
{
    const std::optional<std::string> text
        = xktfuzz::ConvertedOrRefused([&] { return FormBinaryToText(data, "fuzz.dfm", codePage); }, "text");
    if (!text)
        return;
    std::string binary;
    std::string back;
    try {
        binary = FormTextToBinary(*text, "fuzz.dfm", codePage);
        back = FormBinaryToText(binary, "fuzz.dfm", codePage);
    } catch (const std::exception& e) {
        Check(false, "the converter's text form converts to binary and back", *text + "\n" + e.what());
    }
    Check(codePage || back == *text, "the converter's text form converts back to the same text",
        *text + "\n---\n" + back);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    static const bool registered = (RegisterStandardClasses(), true);
    (void)registered;
    const std::string data = BinaryForm(std::string(reinterpret_cast<const char*>(bytes), size));
    CheckConversion(data, std::nullopt);
    CheckConversion(data, 1251);
    std::unique_ptr<TFormFile> form = xktfuzz::ReadForm(data, "the input");
    if (!form)
        return 0;
    Check(form->Format() == TFormFormat::Binary, "the input is read as a binary form");
    xktfuzz::CheckWritesBackAsRead(*form, data);
    return 0;
}
