#include <iostream>

#include "Commands.h"
#include "StandardOutput.h"
#include "vcl/SysFiles.h"

int main(int argc, char** argv)
{
    vcl::EndWritesCleanlyOnSignals("xktlang");
    xktcli::TStandardOutput buffer;
    std::ostream out(&buffer);
    // A failed write raises EOutputError out of the stream: the command ends
    // with exit status 2 instead of reporting success.
    out.exceptions(std::ios::badbit);
    return xktcli::RunTool(xktcli::TArgs(argv + 1, argv + argc), out, std::cerr);
}
