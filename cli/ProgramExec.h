// Running another program in place of this one.
#pragma once

#include <string>
#include <vector>

namespace xktcli {

// Runs the program at `path` (never looked for on PATH) in place of the
// running one, with `args` after its name: the process, its standard
// streams, environment and exit status become the program's. Returns only
// when the program cannot be started, with the system's reason.
std::string ExecuteProgram(const std::string& path, const std::vector<std::string>& args);

} // namespace xktcli
