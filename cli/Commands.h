// The xktlang subcommands. Each takes its arguments after the command name,
// prints to `out` and `err`, and returns the process exit status: 0 done,
// 1 the command's negative answer (a problem found, a key absent), 2 a usage
// error or input that cannot be read. Errors the libraries raise propagate
// to the dispatcher, which prints them and exits with 2.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace xktcli {

using TArgs = std::vector<std::string>;

// One Run...Command function for each line of the command table.
#define XKT_COMMAND(name, function, summary)                                                                 \
    int function(const TArgs& args, std::ostream& out, std::ostream& err);
#include "CommandTable.def"
#undef XKT_COMMAND

// The whole tool: `args` are the program's arguments after its name (the
// command and its arguments). Prints the tool's usage for none, --help and
// an unknown command, the version for --version; otherwise runs the
// command, and prints an error it raises to `err` as "xktlang: MESSAGE",
// returning 2. So does a write to `out` that fails: "xktlang: cannot write
// to standard output: REASON", with the reason when `out` is on a
// TStandardOutput that raises it.
int RunTool(const TArgs& args, std::ostream& out, std::ostream& err);

} // namespace xktcli
