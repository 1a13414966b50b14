// The package's version, the one place it is written: the component's
// Version, the tool's --version, the package description and the CMake
// project (and so the installed package's version file) all take it from
// here. Plain preprocessor text, so that the resource script and CMake can
// read it too.
#pragma once

#define XKT_VERSION_TEXT "1.31"
