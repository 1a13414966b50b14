// The tool's own errors. Both derive from vcl::Exception, so the command
// dispatcher treats them like the libraries' errors: message to standard
// error, exit status 2.
#pragma once

#include <string>

#include "vcl/System.h"

namespace xktcli {

// The command line does not fit the command: unknown option, missing or
// surplus operand, a value that is not what the option takes.
class EUsageError : public vcl::Exception {
public:
    using Exception::Exception;
};

// An input file that cannot be read or does not mean anything usable.
// Message "FILE:LINE:COLUMN: text", or "FILE: text" when Line is 0.
class EInputError : public vcl::Exception {
public:
    EInputError(const std::string& fileName, int line, int column, const std::string& text);
    EInputError(const std::string& fileName, const std::string& text)
        : EInputError(fileName, 0, 0, text)
    {
    }
};

// EInputError "NAME: is a directory" when `path` names a folder, which
// the tool would otherwise read as a missing or an unreadable file.
void RefuseFolder(const std::string& path, const std::string& fileName);

// "FILE:LINE:COLUMN: " or "FILE: " when line is 0: the one way the tool
// names a place in a file.
std::string PlacePrefix(const std::string& fileName, int line, int column);

} // namespace xktcli
