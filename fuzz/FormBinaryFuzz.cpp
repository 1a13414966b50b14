// The binary form reader: any bytes after the signature give a form or
// EFormFileError, never another error, a crash or a hang. A form it read
// writes back as the bytes it was read from, and its text form converts
// without another error.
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
    std::unique_ptr<TFormFile> form = xktfuzz::ReadForm(data, "the input");
    if (!form)
        return 0;
    Check(form->Format() == TFormFormat::Binary, "the input is read as a binary form");
    xktfuzz::CheckWritesBackAsRead(*form, data);
    return 0;
}
