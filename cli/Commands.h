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

int RunShowCommand(const TArgs& args, std::ostream& out, std::ostream& err);
int RunApplyCommand(const TArgs& args, std::ostream& out, std::ostream& err);
int RunCaptureCommand(const TArgs& args, std::ostream& out, std::ostream& err);
int RunLanguagesCommand(const TArgs& args, std::ostream& out, std::ostream& err);
int RunResStringCommand(const TArgs& args, std::ostream& out, std::ostream& err);
int RunCheckCommand(const TArgs& args, std::ostream& out, std::ostream& err);
int RunIniCommand(const TArgs& args, std::ostream& out, std::ostream& err);
int RunDemoCommand(const TArgs& args, std::ostream& out, std::ostream& err);

} // namespace xktcli
