// The options that the commands drawing forms share.
#pragma once

#include <string>

#include "CommandLine.h"
#include "FormDrawing.h"
#include "render/FormPainter.h"

namespace xktcli {

enum class TPictureFormat { Png, Svg };

// By the file name's extension; EUsageError for another one.
TPictureFormat PictureFormatOf(const std::string& fileName);
// --scale K, 1 when absent; EUsageError outside MinScale..MaxScale.
double ScaleOption(const TCommandLine& line);
inline constexpr double MinScale = 0.25;
inline constexpr double MaxScale = 8;
// --lang and --codepage; EUsageError for a code page that is not a number.
TDrawOptions DrawOptionsOf(const TCommandLine& line);

std::string PaintPicture(TPictureFormat format, const xktrender::TFormLayout& layout,
    const xktrender::TTextMeasure& measure, const xktrender::TPaintOptions& options);

} // namespace xktcli
