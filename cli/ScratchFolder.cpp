/*
 * Makes a randomly named folder and deletes it with the object that owns it.
 */
#include "ScratchFolder.h"

#include <random>

namespace xktcli {

TScratchFolder::TScratchFolder(const std::string& purpose)
{
    std::random_device random;
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    // create_directory returns false when a folder of that name already exists, so another number
    // is drawn.
    do {
        FPath = base / ("xktlang-" + purpose + "-" + std::to_string(random()));
    } while (!std::filesystem::create_directory(FPath));
}

TScratchFolder::~TScratchFolder()
{
    // The error_code overload keeps file system errors from leaving the destructor as exceptions.
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
}

} // namespace xktcli
