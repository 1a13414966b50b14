#include "LangFileChanges.h"

#include "Errors.h"
#include "langfile/LangFile.h"
#include "vcl/IniFiles.h"

namespace xktcli {

TLangFileSnapshot TLangFileSnapshot::Take(const std::string& path)
{
    TLangFileSnapshot snapshot;
    vcl::TIniFile ini(path);
    vcl::TStringList names;
    ini.ReadSections(names);
    vcl::TStringList lines;
    for (const std::string& name : names) {
        ini.ReadSectionValues(name, lines);
        TSection section { name, {}, {} };
        for (int i = 0; i < lines.Count(); ++i) {
            section.EntryIndex.Add(lines.Names(i), section.Entries.size());
            section.Entries.emplace_back(lines.Names(i), lines.ValueFromIndex(i));
        }
        snapshot.FSectionIndex.Add(name, snapshot.FSections.size());
        snapshot.FSections.push_back(std::move(section));
    }
    return snapshot;
}

const std::string* TLangFileSnapshot::TSection::Value(const std::string& key) const
{
    const std::optional<std::size_t> index = EntryIndex.Find(key);
    return index ? &Entries[*index].second : nullptr;
}

const TLangFileSnapshot::TSection* TLangFileSnapshot::Find(const std::string& name) const
{
    const std::optional<std::size_t> index = FSectionIndex.Find(name);
    return index ? &FSections[*index] : nullptr;
}

std::vector<TKeyChange> TLangFileSnapshot::ChangesTo(const TLangFileSnapshot& later) const
{
    std::vector<TKeyChange> changes;
    auto addedKeys = [&changes](const std::string& section, const TSection& now, const TSection* earlier) {
        for (const auto& [key, value] : now.Entries)
            if (!earlier || !earlier->Value(key))
                changes.push_back({ section, key, std::nullopt, value });
    };
    for (const TSection& section : FSections) {
        const TSection* now = later.Find(section.Name);
        for (const auto& [key, value] : section.Entries) {
            const std::string* after = now ? now->Value(key) : nullptr;
            if (!after)
                changes.push_back({ section.Name, key, value, std::nullopt });
            else if (*after != value)
                changes.push_back({ section.Name, key, value, *after });
        }
        if (now)
            addedKeys(section.Name, *now, &section);
    }
    for (const TSection& section : later.FSections)
        if (!Find(section.Name))
            addedKeys(section.Name, section, nullptr);
    return changes;
}

std::vector<std::string> TLangFileSnapshot::MovedSections(const TLangFileSnapshot& later) const
{
    std::vector<std::string> moved;
    std::ptrdiff_t last = -1;
    for (const TSection& section : later.FSections) {
        const TSection* earlier = Find(section.Name);
        if (!earlier)
            continue;
        const std::ptrdiff_t index = earlier - FSections.data();
        if (index > last)
            last = index;
        else
            moved.push_back(section.Name);
    }
    return moved;
}

std::string DescribeChange(const TKeyChange& change, const TLangFileText& before, const vcl::TComponent* form)
{
    const TTextEntry* place = change.Before ? before.FindEntry(change.Section, change.Key) : nullptr;
    std::string text = place ? PlacePrefix(before.FileName, place->Place.Line, place->Place.Column)
                             : PlacePrefix(before.FileName, 0, 0);
    const std::string section = "[" + change.Section + "]";
    if (!change.Before)
        return text + "added " + change.Key + "=" + *change.After + " to " + section;
    if (change.After)
        return text + "changed " + change.Key + " in " + section + " from '" + *change.Before + "' to '"
            + *change.After + "'";
    text += "removed " + change.Key + " from " + section;
    if (form) {
        const std::string component = langfile::ParseEntry(change.Key + "=").ComponentName;
        if (component != form->Name() && !form->FindComponent(component))
            text += component.empty() ? ": the key names no component"
                                      : ": the form has no component " + component;
    }
    return text;
}

} // namespace xktcli
