// convert: a form file from the text format to the binary one or back.
#include <ostream>

#include "CommandLine.h"
#include "Commands.h"
#include "vcl/FormBinary.h"
#include "vcl/FormConvert.h"
#include "vcl/FormFiles.h"
#include "vcl/SysFiles.h"

namespace xktcli {

namespace {

// Each option names a value, so none is a plain flag; the body asks for --output by its long name,
// for which "-o" is the alias.
constexpr TOptionSpec ConvertOptions[] = {
    { "--to", "FORMAT" },
    { "--output", "OUT", "-o" },
    { "--codepage", "N" },
};

constexpr TCommandHelp ConvertHelp {
    "convert",
    "xktlang convert FORM [--to text|binary] [-o OUT] [--codepage N]",
    "Converts the form file FORM between the IDE's text format and the platform's\n"
    "binary format, as the IDE's converter does, and writes it to standard output\n"
    "or to OUT. Text as the IDE writes it (CR LF) converts to binary and back byte\n"
    "for byte. No component is made: any class converts.\n"
    "\n"
    "  --to FORMAT      text or binary; default: the format FORM is not in. A form\n"
    "                   already in FORMAT is written unchanged\n"
    "  -o, --output OUT write the converted form to OUT (replaced whole, never half\n"
    "                   written)\n"
    "  --codepage N     the form's strings are text of Windows code page N (1251,\n"
    "                   936, ...): to binary, a string whose characters the code\n"
    "                   page holds is stored as its bytes there, any other one as\n"
    "                   Unicode; bytes that are not text in it are refused. Without\n"
    "                   it raw bytes stay bytes, and a string that has both raw\n"
    "                   bytes above 127 and #n codes above 127 is refused\n"
    "\n"
    "Exit status 2 for usage errors and forms that cannot be read or converted.\n",
    ConvertOptions,
};

// The form in the other format, or as it is when it is in that format already.
std::string Converted(
    const std::string& bytes, const std::string& fileName, bool toBinary, std::optional<int> codePage)
{
    bool binary = vcl::formfile::IsBinaryForm(bytes);
    // With a text form and --to text both sides are false and the bytes go back untouched; with
    // --to binary they differ and the form is converted.
    if (binary == toBinary)
        return bytes;
    return toBinary ? vcl::FormTextToBinary(bytes, fileName, codePage)
                    : vcl::FormBinaryToText(bytes, fileName, codePage);
}

} // namespace

int RunConvertCommand(const TArgs& args, std::ostream& out, std::ostream& err)
{
    return RunCommand(args, ConvertHelp, out, err, [&](const TCommandLine& line) {
        line.ExpectOperands(1, 1, "FORM");
        const std::string& path = line.Operands().front();
        // Read before --to is looked at, because the default direction depends on the content; an
        // unreadable form is therefore reported ahead of a bad format name.
        const std::string bytes = vcl::ReadFormFile(path);
        const std::optional<std::string> to = line.Value("--to");
        if (to && *to != "text" && *to != "binary")
            throw EUsageError("--to takes text or binary, not '" + *to + "'");
        // Without --to the target is the opposite of what the bytes are: for a text form
        // IsBinaryForm is false, so toBinary is true. With --to, the check above leaves "text" as
        // the only other value.
        const bool toBinary = to ? *to == "binary" : !vcl::formfile::IsBinaryForm(bytes);
        // The whole result is in memory before any output is touched, so a form that fails to
        // convert leaves OUT as it was and prints nothing. CodePageOption runs even when the form
        // passes through unchanged, so a malformed --codepage is still a usage error.
        const std::string converted = Converted(bytes, path, toBinary, CodePageOption(line));
        if (const std::optional<std::string> output = line.Value("--output"))
            vcl::ReplaceFile(*output, converted);
        else
            out << converted << std::flush;
        return 0;
    });
}

} // namespace xktcli
