// render: draws a form as the platform lays it out, in a language.
#include <charconv>
#include <ostream>

#include "CommandLine.h"
#include "Commands.h"
#include "DrawingOptions.h"
#include "FormDrawing.h"
#include "render/FormPainter.h"
#include "vcl/SysFiles.h"

namespace xktcli {

namespace {

// A third string is the option's short form; the entries without one have only the long name.
constexpr TOptionSpec RenderOptions[] = {
    { "--language", "NAME" },
    { "--lang", "FILE" },
    { "--codepage", "N" },
    { "--scale", "K" },
    { "--output", "OUT", "-o" },
};

// The usage line and the text name the options by hand, so a change to RenderOptions has to be
// made in both as well.
constexpr TCommandHelp RenderHelp {
    "render",
    "xktlang render FORM [--language NAME] [--lang FILE] [--codepage N] [--scale K] -o OUT.png|OUT.svg",
    "Draws the form FORM in the platform's classic look, laid out as the platform\n"
    "lays it out (Left/Top/Width/Height, Align, AutoSize labels, fonts, PixelsPerInch\n"
    "scaled to 96), into a PNG or SVG picture, chosen by OUT's extension.\n"
    "\n"
    "  --language NAME  first assign ActiveLanguage NAME, as the application does;\n"
    "                   the language file is the form's own LangFile or --lang\n"
    "  --lang FILE      the language file, in place of the form's own\n"
    "  --codepage N     the code page of texts that are not UTF-8; default: the one\n"
    "                   of each control's font character set (204: 1251, ...)\n"
    "  --scale K        pixels per pixel of the form, 0.25 to 8; default 1\n"
    "  -o, --output OUT the picture to write\n"
    "\n"
    "The language is applied to a copy of the language file: the file stays as it is.\n"
    "Exit status 0 when the picture is written, 2 for usage errors and files that\n"
    "cannot be read or written.\n",
    RenderOptions,
};

} // namespace

// The lambda itself returns only 0, so another exit status has to come from RunCommand.
int RunRenderCommand(const TArgs& args, std::ostream& out, std::ostream& err)
{
    return RunCommand(args, RenderHelp, out, err, [&](const TCommandLine& line) {
        line.ExpectOperands(1, 1, "one FORM");
        const std::string output = line.Required("--output");
        // The format is taken from the output's name before the form is read or drawn.
        const TPictureFormat format = PictureFormatOf(output);
        xktrender::TPaintOptions paint;
        paint.Scale = ScaleOption(line);
        // The scale is set on the paint options alone; LayOut is not passed them.
        const TFormDrawing drawing(line.Operands()[0], DrawOptionsOf(line));
        const xktrender::TFormLayout layout = drawing.LayOut(line.Value("--language"));
        // PaintPicture runs in full before ReplaceFile is called, so an exception while drawing
        // leaves an existing picture at that path as it was.
        vcl::ReplaceFile(output, PaintPicture(format, layout, drawing.Measure(), paint));
        return 0;
    });
}

} // namespace xktcli
