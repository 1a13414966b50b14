// Where the first item of each name stands in a list kept in file order,
// names matched as the INI accessor matches them: the first of equal names
// is the one a reader of the file gets.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace xktcli {

class TNameIndex {
public:
    // Records that the item at `position` has `name`, unless an earlier item
    // has that name. Returns the position of the first item of the name,
    // which is `position` for a name not seen before.
    std::size_t Add(std::string_view name, std::size_t position);
    // The position of the first item of that name; none if no item has it.
    std::optional<std::size_t> Find(std::string_view name) const;

private:
    std::unordered_map<std::string, std::size_t> FFirst; // IniNameKey(name) -> position
};

} // namespace xktcli
