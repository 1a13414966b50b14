/*
 * Builds the tool's input errors: PlacePrefix words the place, the EInputError constructor puts it
 * before the text, and RefuseFolder raises one without a line for a folder.
 */
#include "Errors.h"

#include <filesystem>

namespace xktcli {

std::string PlacePrefix(const std::string& fileName, int line, int column)
{
    if (line <= 0)
        return fileName + ": ";
    return fileName + ":" + std::to_string(line) + ":" + std::to_string(column) + ": ";
}

EInputError::EInputError(const std::string& fileName, int line, int column, const std::string& text)
    : Exception(PlacePrefix(fileName, line, column) + text)
{
}

void RefuseFolder(const std::string& path, const std::string& fileName)
{
    // With an error_code a failed lookup does not throw: a missing path counts as no folder here.
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        throw EInputError(fileName, "is a directory");
}

} // namespace xktcli
