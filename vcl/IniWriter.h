// Writing the lines of an INI file to a sink, as read or as made anew.
#pragma once

#include <string_view>

#include "SysFiles.h"

namespace vcl {

// Adds the pending-break rule to a sink: only the file's last line can lack
// a line break, and it gets the file's break once something follows it.
class TIniWriter {
public:
    TIniWriter(TByteSink& out, std::string_view lineBreak)
        : FOut(out)
        , FLineBreak(lineBreak)
    {
    }

    // Whole lines as they were read.
    void Raw(std::string_view lines);
    // Bytes that follow those of the last Raw in the text they were read from.
    void RawContinued(std::string_view bytes);
    void Line(std::string_view text, std::string_view lineBreak);

private:
    void EndPendingLine();

    TByteSink& FOut;
    std::string_view FLineBreak;
    bool FPendingBreak = false;
};

} // namespace vcl
