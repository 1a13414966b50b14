#include <iostream>

#include "Commands.h"

int main(int argc, char** argv)
{
    return xktcli::RunTool(xktcli::TArgs(argv + 1, argv + argc), std::cout, std::cerr);
}
