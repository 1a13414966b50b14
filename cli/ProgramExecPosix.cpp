/*
 * Builds the null-terminated argument list over the caller's strings, uncopied; execv returns only
 * on failure, so errno is read without testing a result.
 */
#include "ProgramExec.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace xktcli {

std::string ExecuteProgram(const std::string& path, const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(path.c_str(), argv.data());
    return std::strerror(errno);
}

} // namespace xktcli
