// The xktlang subcommands. Each takes its arguments after the command name,
// prints to `out` and `err`, and returns the process exit status.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace xktcli {

using TArgs = std::vector<std::string>;

int RunIniCommand(const TArgs& args, std::ostream& out, std::ostream& err);

} // namespace xktcli
