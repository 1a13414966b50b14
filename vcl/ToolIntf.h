// Platform stand-in: the IDE's tool services, part of the run-time library
// vcl: the component asks them for the project's path in the designing state.
#pragma once

#include <string>

namespace vcl {

// The IDE's services as the component sees them: the file name of the
// project open in the IDE. The host (the IDE, a test, the command-line tool)
// sets it.
class TIToolServices {
public:
    const std::string& GetProjectName() const { return FProjectName; }
    void SetProjectName(std::string name) { FProjectName = std::move(name); }

private:
    std::string FProjectName;
};

TIToolServices& ToolServices();

} // namespace vcl
