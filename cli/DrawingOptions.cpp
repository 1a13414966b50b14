/*
 * Turns the text of the shared drawing options into checked values and picks the painter for a
 * picture format. A file name or scale that does not fit raises EUsageError, which RunCommand
 * turns into status 2 when its body raises it.
 */
#include "DrawingOptions.h"

#include <charconv>
#include <filesystem>

#include "vcl/System.h"

namespace xktcli {

TPictureFormat PictureFormatOf(const std::string& fileName)
{
    // Lower case first, so "Plan.PNG" counts as .png; only the last extension matters, so
    // "a.svg.png" is a PNG.
    const std::string extension = vcl::AnsiLowerCase(std::filesystem::path(fileName).extension().string());
    if (extension == ".png")
        return TPictureFormat::Png;
    if (extension == ".svg")
        return TPictureFormat::Svg;
    throw EUsageError("-o " + fileName + ": the picture must be a .png or .svg file");
}

double ScaleOption(const TCommandLine& line)
{
    const std::optional<std::string> given = line.Value("--scale");
    if (!given)
        return 1;
    double scale = 0;
    const auto [end, ec] = std::from_chars(given->data(), given->data() + given->size(), scale);
    // The number must use up the whole text: "2x" parses as 2 but stops at the x and is refused.
    // Testing the range as a negation also refuses NaN, for which both comparisons are false.
    if (ec != std::errc() || end != given->data() + given->size()
        || !(scale >= MinScale && scale <= MaxScale))
        throw EUsageError("--scale " + *given + ": a number from 0.25 to 8 expected");
    return scale;
}

TDrawOptions DrawOptionsOf(const TCommandLine& line)
{
    TDrawOptions options;
    options.LangFile = line.Value("--lang");
    options.CodePage = CodePageOption(line);
    return options;
}

std::string PaintPicture(TPictureFormat format, const xktrender::TFormLayout& layout,
    const xktrender::TTextMeasure& measure, const xktrender::TPaintOptions& options)
{
    return format == TPictureFormat::Png ? xktrender::PaintPng(layout, measure, options)
                                         : xktrender::PaintSvg(layout, measure, options);
}

} // namespace xktcli
