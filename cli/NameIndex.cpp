#include "NameIndex.h"

#include "vcl/IniFiles.h"

namespace xktcli {

std::size_t TNameIndex::Add(std::string_view name, std::size_t position)
{
    return FFirst.emplace(vcl::IniNameKey(name), position).first->second;
}

std::optional<std::size_t> TNameIndex::Find(std::string_view name) const
{
    auto it = FFirst.find(vcl::IniNameKey(name));
    if (it == FFirst.end())
        return std::nullopt;
    return it->second;
}

} // namespace xktcli
