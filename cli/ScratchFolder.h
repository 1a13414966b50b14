// A fresh folder under the system's temporary folder, removed with
// everything in it when the object goes.
#pragma once

#include <filesystem>
#include <string>

namespace xktcli {

class TScratchFolder {
public:
    // `purpose` becomes part of the folder's name. Raises
    // std::filesystem::filesystem_error when the folder cannot be made.
    explicit TScratchFolder(const std::string& purpose);
    ~TScratchFolder();
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return FPath; }

private:
    std::filesystem::path FPath;
};

} // namespace xktcli
