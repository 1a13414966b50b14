// The components that a form section has entries of but the form lacks, as
// a switch meets them, and which of their plain keys ("NAME.C", "NAME.H",
// "NAME.T") the section holds: what the switch deletes from the file once it
// has applied the section. Each name is kept once, in the spelling and order
// met first, names matched as the language file matches keys; a section of
// a million such components costs their names' text and about eight bytes a
// name, not a string each.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {
class TIniOffsetIndex;
}

namespace XKTLang {

class TMissingComponents {
public:
    // `formName`: the form's own, whose plain keys are those of a missing
    // component spelt otherwise ("mainform" on the form "MainForm").
    explicit TMissingComponents(std::string formName);
    ~TMissingComponents();

    // An entry `key` of the component `name`, which the form lacks.
    void AddEntry(std::string_view name, std::string_view key);
    // An entry `key` of `name`, which is not added: a plain key counts for a
    // component added before of that name, or for the form's own name.
    void NoteEntry(std::string_view name, std::string_view key);

    // The plain keys of each component held by the section, in the order
    // the components were met, each component's as ".C", ".H", ".T".
    std::vector<std::string> HeldKeys() const;

private:
    using TKeys = std::uint8_t; // a bit for each plain key, PlainKeys[i] the bit 1 << i
    static TKeys PlainKeyOf(std::string_view key);
    std::string_view NameAt(std::uint32_t at) const;
    std::uint32_t NextName(std::uint32_t at) const;
    // Indexes the name at `at` unless one it matches is there, and tells
    // the place of the one indexed.
    std::uint32_t Place(std::uint32_t at);
    bool TryPlace(std::uint32_t at, std::uint32_t& placed);

    std::string FFormName;
    TKeys FFormKeys = 0;
    // For each name the keys held, the name, and a "." (which no name holds).
    std::string FNames;
    std::unique_ptr<vcl::TIniOffsetIndex> FIndex;
};

} // namespace XKTLang
