/*
 * Passes text straight to the sink and carries one flag from call to call: whether the last bytes
 * written lacked a break, which a later Raw or Line supplies first.
 */
#include "IniWriter.h"

#include "IniText.h"

namespace vcl {

void TIniWriter::Raw(std::string_view lines)
{
    // Nothing follows here, so a pending break must stay pending.
    if (lines.empty())
        return;
    EndPendingLine();
    FOut.Write(lines);
    FPendingBreak = !EndsWithLineBreak(lines);
}

void TIniWriter::RawContinued(std::string_view bytes)
{
    FOut.Write(bytes);
    FPendingBreak = !EndsWithLineBreak(bytes);
}

void TIniWriter::Line(std::string_view text, std::string_view lineBreak)
{
    EndPendingLine();
    FOut.Write(text);
    if (lineBreak.empty())
        FPendingBreak = true;
    else
        FOut.Write(lineBreak);
}

void TIniWriter::EndPendingLine()
{
    if (FPendingBreak)
        FOut.Write(FLineBreak);
    FPendingBreak = false;
}

} // namespace vcl
