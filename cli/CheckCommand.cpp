// check: a report on a language file for translators and CI.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <tuple>
#include <unordered_map>

#include "CommandLine.h"
#include "Commands.h"
#include "Errors.h"
#include "FormSession.h"
#include "LangFileText.h"
#include "ScratchFolder.h"
#include "TextOut.h"
#include "langfile/LangFile.h"
#include "vcl/IniFiles.h"

namespace xktcli {

namespace {

constexpr TCommandHelp CheckHelp {
    "check",
    "xktlang check FILE [FORM ...]",
    "Reports on the language file FILE, per form and language: the number of entries\n"
    "and resource strings, and the coverage of the keys that any language has. Then\n"
    "each problem, at its place:\n"
    "  - keys and resource strings that other languages have and this one lacks\n"
    "  - entries that apply nothing: a key without \".\", an unknown property letter\n"
    "  - charset parts that are not numbers 0-255 (a text cannot hold \"|\": the rest\n"
    "    is read as a charset)\n"
    "  - texts whose count of \"&\" accelerators or %-placeholders differs from the\n"
    "    other languages' texts for the same key\n"
    "  - resource-string names that are cut at 30 characters or collide when saved\n"
    "  - duplicate sections and keys (the platform reads only the first)\n"
    "  - bytes that are not valid UTF-8, entries before the first section\n"
    "With form files FORM, also: keys whose component the form no longer has (the\n"
    "next switch deletes them), item numbers outside a header control's sections or\n"
    "a status bar's panels, properties the component does not have, texts of the form\n"
    "that no language has, and texts holding \"|\".\n"
    "\n"
    "Exit status 1 when a problem is found, 0 otherwise; 2 for usage errors and files\n"
    "that cannot be read.\n",
    {},
};

constexpr std::string_view ResStringsSuffix = ".ResStrings";
constexpr int HighestCharset = 255;
constexpr std::size_t LongestCharsetNumber = 3;

// A section's entries in file order, each key once, found by name as the
// accessor finds them.
class TEntries {
public:
    using TEntry = std::pair<std::string, std::string>;

    void Add(std::string key, std::string value)
    {
        if (FIndex.emplace(IniNameKey(key), FList.size()).second)
            FList.emplace_back(std::move(key), std::move(value));
    }
    const std::string* Find(std::string_view key) const
    {
        auto it = FIndex.find(IniNameKey(key));
        return it == FIndex.end() ? nullptr : &FList[it->second].second;
    }
    std::size_t size() const { return FList.size(); }
    std::vector<TEntry>::const_iterator begin() const { return FList.begin(); }
    std::vector<TEntry>::const_iterator end() const { return FList.end(); }

private:
    std::vector<TEntry> FList;
    std::unordered_map<std::string, std::size_t> FIndex;
};

// One language's two sections for one form, as the accessor reads them.
struct TLanguageOfForm {
    std::string Language;
    std::optional<std::string> FormSection; // name as the file spells it
    std::optional<std::string> ResSection;
    TEntries Entries;
    TEntries ResStrings;
};

// The keys every language of a form has between them, each once.
struct TKeyUniverse {
    std::vector<std::string> Keys;
    std::map<std::string, std::string> FirstOwner; // key (IniNameKey) -> language that has it
};

TKeyUniverse UniverseOf(const std::vector<TLanguageOfForm>& languages, bool resStrings)
{
    TKeyUniverse universe;
    for (const TLanguageOfForm& language : languages)
        for (const auto& entry : resStrings ? language.ResStrings : language.Entries)
            if (universe.FirstOwner.emplace(IniNameKey(entry.first), language.Language).second)
                universe.Keys.push_back(entry.first);
    return universe;
}

struct TFormOfFile {
    std::string Form; // as the first section spells it
    std::vector<TLanguageOfForm> Languages;
    const vcl::TComponent* Root = nullptr; // from a FORM operand, when given
    TKeyUniverse EntryKeys; // of Languages, once they are all read
    TKeyUniverse ResStringKeys;

    const TKeyUniverse& Universe(bool resStrings) const { return resStrings ? ResStringKeys : EntryKeys; }
};

struct TProblem {
    int File; // 0 the language file, then the FORM operands in order
    int Line;
    int Column;
    std::string Text; // with its place prefix
};

class TReport {
public:
    void Add(int file, const std::string& fileName, TTextPlace place, const std::string& text)
    {
        FProblems.push_back(
            { file, place.Line, place.Column, PlacePrefix(fileName, place.Line, place.Column) + text });
    }
    std::size_t Count() const { return FProblems.size(); }
    void Print(std::ostream& out)
    {
        std::stable_sort(FProblems.begin(), FProblems.end(), [](const TProblem& a, const TProblem& b) {
            return std::tie(a.File, a.Line, a.Column) < std::tie(b.File, b.Line, b.Column);
        });
        for (const TProblem& p : FProblems)
            out << p.Text << '\n';
    }

private:
    std::vector<TProblem> FProblems;
};

TEntries ReadEntries(const vcl::TIniFile& ini, const std::string& section)
{
    vcl::TStringList lines;
    ini.ReadSectionValues(section, lines);
    TEntries entries;
    for (int i = 0; i < lines.Count(); ++i)
        entries.Add(lines.Names(i), lines.ValueFromIndex(i));
    return entries;
}

bool EndsWithIniName(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && SameIniName(text.substr(text.size() - suffix.size()), suffix);
}

std::vector<TFormOfFile> FormsOfFile(const vcl::TIniFile& ini)
{
    vcl::TStringList sections;
    ini.ReadSections(sections);
    std::vector<TFormOfFile> forms;
    std::unordered_map<std::string, std::size_t> formIndex; // IniNameKey(form) -> forms
    std::unordered_map<std::string, std::size_t> languageIndex; // form key + "." + language key -> Languages
    for (const std::string& section : sections) {
        const std::size_t dot = section.find('.');
        if (dot == std::string::npos)
            continue;
        const std::string language = section.substr(0, dot);
        std::string form = section.substr(dot + 1);
        const bool res = EndsWithIniName(form, ResStringsSuffix);
        if (res)
            form.resize(form.size() - ResStringsSuffix.size());
        const std::string formKey = IniNameKey(form);
        auto [fi, newForm] = formIndex.emplace(formKey, forms.size());
        if (newForm)
            forms.push_back(TFormOfFile { form, {}, nullptr, {}, {} });
        TFormOfFile* f = &forms[fi->second];
        auto [li, newLanguage] = languageIndex.emplace(formKey + "." + IniNameKey(language), f->Languages.size());
        if (newLanguage)
            f->Languages.push_back(TLanguageOfForm { language, {}, {}, {}, {} });
        TLanguageOfForm* l = &f->Languages[li->second];
        if (res) {
            l->ResSection = section;
            l->ResStrings = ReadEntries(ini, section);
        } else {
            l->FormSection = section;
            l->Entries = ReadEntries(ini, section);
        }
    }
    for (TFormOfFile& f : forms) {
        f.EntryKeys = UniverseOf(f.Languages, false);
        f.ResStringKeys = UniverseOf(f.Languages, true);
    }
    return forms;
}

std::string LanguageLabel(const std::string& language)
{
    return language.empty() ? std::string("(empty name)") : language;
}

// "&&" shows one ampersand; a single "&" before a character marks it.
int AcceleratorCount(std::string_view text)
{
    int count = 0;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] != '&')
            ++count;
        ++i;
    }
    return count;
}

// Format-style directives: "%" [index ":"] ["-"] [width] ["." precision]
// type; "%%" is a percent sign.
int PlaceholderCount(std::string_view text)
{
    auto skipNumber = [&](std::size_t k) {
        while (k < text.size() && (std::isdigit(static_cast<unsigned char>(text[k])) || text[k] == '*'))
            ++k;
        return k;
    };
    int count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%')
            continue;
        if (i + 1 < text.size() && text[i + 1] == '%') {
            ++i;
            continue;
        }
        std::size_t k = skipNumber(i + 1);
        k = k < text.size() && text[k] == ':' ? k + 1 : i + 1;
        if (k < text.size() && text[k] == '-')
            ++k;
        k = skipNumber(k);
        if (k < text.size() && text[k] == '.')
            k = skipNumber(k + 1);
        if (k < text.size() && std::strchr("dDuUeEfFgGnNmMpPsSxX", text[k])) {
            ++count;
            i = k;
        }
    }
    return count;
}

bool IsCharsetNumber(std::string_view text)
{
    if (text.empty() || text.size() > LongestCharsetNumber)
        return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return std::stoi(std::string(text)) <= HighestCharset;
}

std::string_view PropertyLetters(const std::string& key)
{
    const std::size_t dot = key.rfind('.');
    return dot == std::string::npos ? std::string_view() : std::string_view(key).substr(dot + 1);
}

class TChecker {
public:
    TChecker(const std::string& fileName, const TLangFileText& text, TReport& report)
        : FFileName(fileName)
        , FText(text)
        , FReport(report)
    {
    }

    void CheckText();
    void CheckForm(const TFormOfFile& form);
    void CheckFormFile(const TFormOfFile* form, const vcl::TComponent& root, int file,
        const std::string& fileName, const TFormSession& session);
    void PrintSummary(const TFormOfFile& form, std::ostream& out) const;

private:
    TTextPlace PlaceOf(const std::optional<std::string>& section, const std::string& key) const
    {
        if (!section)
            return {};
        if (const TTextEntry* entry = FText.FindEntry(*section, key))
            return entry->Place;
        return SectionPlace(section);
    }
    TTextPlace SectionPlace(const std::optional<std::string>& section) const
    {
        const TTextSection* s = section ? FText.FindSection(*section) : nullptr;
        return s ? s->Place : TTextPlace {};
    }
    void Problem(TTextPlace place, const std::string& text) { FReport.Add(0, FFileName, place, text); }

    void CheckCoverage(const TFormOfFile& form);
    void CheckEntry(const TFormOfFile& form, const TLanguageOfForm& language, const std::string& key,
        const std::string& value);
    void CheckItemEntry(const TLanguageOfForm& language, const std::string& key,
        const langfile::TEntry& entry, const vcl::TCollection& items, const char* what,
        const std::string& component);
    void CheckCounts(
        const TFormOfFile& form, bool resStrings, const char* what, int (*count)(std::string_view));
    void CheckResStringNames(const std::vector<std::string>& names, int file, const std::string& fileName,
        TTextPlace where, const std::function<TTextPlace(const std::string&)>& placeOf);

    std::string FFileName;
    const TLangFileText& FText;
    TReport& FReport;
};

void TChecker::CheckText()
{
    for (const TTextPlace& place : FText.InvalidUtf8)
        Problem(place, "bytes that are not valid UTF-8");
    for (std::size_t i = 0; i < FText.Sections.size(); ++i) {
        const TTextSection& section = FText.Sections[i];
        if (section.FirstLine != 0) {
            Problem(section.Place,
                "duplicate section [" + section.Name + "]: the platform reads only the first, at line "
                    + std::to_string(section.FirstLine));
            continue;
        }
        for (const TTextEntry& entry : section.Entries) {
            if (i == 0)
                Problem(entry.Place,
                    "entry " + entry.Key + " stands before the first section header: no section holds it");
            else if (entry.FirstLine != 0)
                Problem(entry.Place,
                    "duplicate key " + entry.Key + " in [" + section.Name
                        + "]: the platform reads only the first, at line " + std::to_string(entry.FirstLine));
        }
    }
}

void TChecker::CheckForm(const TFormOfFile& form)
{
    CheckCoverage(form);
    for (const TLanguageOfForm& language : form.Languages)
        for (const auto& [key, value] : language.Entries)
            CheckEntry(form, language, key, value);
    CheckCounts(form, false, "'&' accelerator(s)", AcceleratorCount);
    CheckCounts(form, false, "%-placeholder(s)", PlaceholderCount);
    CheckCounts(form, true, "'&' accelerator(s)", AcceleratorCount);
    CheckCounts(form, true, "%-placeholder(s)", PlaceholderCount);
    for (const TLanguageOfForm& language : form.Languages) {
        if (!language.ResSection)
            continue;
        std::vector<std::string> names;
        for (const auto& entry : language.ResStrings)
            names.push_back(entry.first);
        CheckResStringNames(names, 0, FFileName, SectionPlace(language.ResSection),
            [&](const std::string& name) { return PlaceOf(language.ResSection, name); });
    }
}

void TChecker::CheckCoverage(const TFormOfFile& form)
{
    for (bool resStrings : { false, true }) {
        const TKeyUniverse& universe = form.Universe(resStrings);
        if (universe.Keys.empty())
            continue;
        for (const TLanguageOfForm& language : form.Languages) {
            const auto& section = resStrings ? language.ResSection : language.FormSection;
            const TEntries& entries = resStrings ? language.ResStrings : language.Entries;
            const std::string sectionName = resStrings
                ? langfile::ResStringSectionName(language.Language, form.Form)
                : langfile::FormSectionName(language.Language, form.Form);
            if (!section) {
                Problem({},
                    "no section [" + sectionName + "]; other languages have "
                        + std::to_string(universe.Keys.size())
                        + (resStrings ? " resource string(s)" : " entries"));
                continue;
            }
            for (const std::string& key : universe.Keys)
                if (!entries.Find(key))
                    Problem(SectionPlace(section),
                        "[" + *section + "] lacks " + key + ", which "
                            + LanguageLabel(universe.FirstOwner.at(IniNameKey(key))) + " has");
        }
    }
}

void TChecker::PrintSummary(const TFormOfFile& form, std::ostream& out) const
{
    const TKeyUniverse& entries = form.EntryKeys;
    const TKeyUniverse& resStrings = form.ResStringKeys;
    const std::size_t total = entries.Keys.size() + resStrings.Keys.size();
    out << "form " << form.Form << ": " << form.Languages.size() << " language(s), " << entries.Keys.size()
        << " entry key(s), " << resStrings.Keys.size() << " resource string(s)\n";
    std::size_t width = 0;
    for (const TLanguageOfForm& language : form.Languages)
        width = std::max(width, LanguageLabel(language.Language).size());
    for (const TLanguageOfForm& language : form.Languages) {
        std::size_t have = 0;
        for (const std::string& key : entries.Keys)
            have += language.Entries.Find(key) ? 1 : 0;
        for (const std::string& key : resStrings.Keys)
            have += language.ResStrings.Find(key) ? 1 : 0;
        const std::string label = LanguageLabel(language.Language);
        out << "  " << label << std::string(width - label.size(), ' ') << "  " << language.Entries.size()
            << " entries, " << language.ResStrings.size() << " resource string(s), "
            << (total == 0 ? 100 : have * 100 / total) << "% coverage";
        if (have < total)
            out << " (lacks " << total - have << ")";
        out << '\n';
    }
}

void TChecker::CheckEntry(const TFormOfFile& form, const TLanguageOfForm& language, const std::string& key,
    const std::string& value)
{
    const langfile::TEntry entry = langfile::ParseEntry(key + "=" + value);
    const TTextPlace place = PlaceOf(language.FormSection, key);
    const std::string formName = form.Root ? form.Root->Name() : form.Form;
    if (entry.ComponentName.empty() && !formName.empty()) {
        Problem(place, key + " applies nothing: the key has no \".\" between component and property");
        return;
    }
    if (entry.ComponentName == formName) {
        if (value.find('|') != std::string::npos)
            Problem(place, key + ": the form's caption takes no charset; everything after \"|\" is dropped");
        return;
    }
    if (SameIniName(entry.ComponentName, formName)) {
        Problem(place,
            key + " applies nothing: '" + entry.ComponentName + "' is not the form's name '" + formName
                + "' (case counts); the next switch deletes it");
        return;
    }
    if (!entry.CharsetPart.empty() && !IsCharsetNumber(entry.CharsetPart))
        Problem(place,
            key + ": charset part " + QuotedText(entry.CharsetPart)
                + " is not a number 0-255 (a text cannot hold \"|\": everything after it is read as a "
                  "charset)");
    if (!form.Root) {
        if (entry.Property == langfile::TEntryProperty::None)
            Problem(place,
                key + " applies nothing: unknown property letter " + QuotedText(PropertyLetters(key))
                    + " (C, H or T)");
        return;
    }
    const vcl::TComponent* component = form.Root->FindComponent(entry.ComponentName);
    if (!component) {
        const bool deleted = SameIniName(key, entry.ComponentName + ".C")
            || SameIniName(key, entry.ComponentName + ".H") || SameIniName(key, entry.ComponentName + ".T");
        Problem(place,
            deleted ? "component " + entry.ComponentName + " no longer exists: the next switch deletes " + key
                    : key + " applies nothing: the form has no component " + entry.ComponentName);
        return;
    }
    if (const XKTLang::TTextItems items = XKTLang::TextItemsOf(component); items.Items) {
        CheckItemEntry(language, key, entry, *items.Items, items.ItemName, component->Name());
        return;
    }
    if (entry.Property == langfile::TEntryProperty::None) {
        Problem(place,
            key + " applies nothing: unknown property letter " + QuotedText(PropertyLetters(key))
                + " (C, H or T)");
        return;
    }
    const std::string property(langfile::PropertyName(entry.Property));
    const vcl::TPropInfo* prop = vcl::GetPropInfo(*component, property);
    if (!prop || prop->Kind() != vcl::TTypeKind::tkLString)
        Problem(place,
            key + " applies nothing: " + component->ClassName() + " " + component->Name()
                + " has no string property " + property);
}

void TChecker::CheckItemEntry(const TLanguageOfForm& language, const std::string& key,
    const langfile::TEntry& entry, const vcl::TCollection& items, const char* what,
    const std::string& component)
{
    const TTextPlace place = PlaceOf(language.FormSection, key);
    const int n = vcl::StrToIntDef(entry.ItemPart, 0);
    if (entry.ItemPart.empty() || vcl::IntToStr(n) != entry.ItemPart)
        Problem(place, key + ": no item number; the switch sets " + what + " 0 of " + component);
    else if (n < 0 || n >= items.Count())
        Problem(place,
            key + ": " + component + " has " + std::to_string(items.Count()) + " " + what
                + "(s); the switch fails with 'List index out of bounds (" + entry.ItemPart + ")'");
}

void TChecker::CheckCounts(
    const TFormOfFile& form, bool resStrings, const char* what, int (*count)(std::string_view))
{
    for (const std::string& key : form.Universe(resStrings).Keys) {
        struct TCounted {
            const TLanguageOfForm* Language;
            int Count;
        };
        std::vector<TCounted> counted;
        for (const TLanguageOfForm& language : form.Languages) {
            const std::string* value = (resStrings ? language.ResStrings : language.Entries).Find(key);
            if (!value)
                continue;
            const std::string text = resStrings ? *value : langfile::ParseEntry(key + "=" + *value).Text;
            counted.push_back({ &language, count(text) });
        }
        if (counted.size() < 2)
            continue;
        // The count most languages agree on; on a tie, the first language's.
        const TCounted* reference = &counted.front();
        std::size_t best = 0;
        for (const TCounted& c : counted) {
            const auto agree = static_cast<std::size_t>(std::count_if(
                counted.begin(), counted.end(), [&](const TCounted& x) { return x.Count == c.Count; }));
            if (agree > best) {
                best = agree;
                reference = &c;
            }
        }
        for (const TCounted& c : counted)
            if (c.Count != reference->Count) {
                const auto& section = resStrings ? c.Language->ResSection : c.Language->FormSection;
                Problem(PlaceOf(section, key),
                    "[" + *section + "] " + key + " has " + std::to_string(c.Count) + " " + what + ", "
                        + LanguageLabel(reference->Language->Language) + " has "
                        + std::to_string(reference->Count));
            }
    }
}

void TChecker::CheckResStringNames(const std::vector<std::string>& names, int file,
    const std::string& fileName, TTextPlace where,
    const std::function<TTextPlace(const std::string&)>& placeOf)
{
    std::map<std::string, std::vector<std::string>> byKey;
    for (const std::string& name : names) {
        const std::string key = langfile::ResStringKey(name);
        auto& same = byKey[key];
        if (std::none_of(
                same.begin(), same.end(), [&](const std::string& n) { return SameIniName(n, name); }))
            same.push_back(name);
        if (name.size() > langfile::MaxResStringNameLength)
            FReport.Add(file, fileName, placeOf(name),
                "resource string name " + name + " is longer than "
                    + std::to_string(langfile::MaxResStringNameLength) + " characters: saving keeps " + key
                    + ", and the full name is then not found");
    }
    for (const auto& [key, same] : byKey) {
        if (same.size() < 2)
            continue;
        std::string list;
        for (const std::string& name : same)
            list += (list.empty() ? "" : ", ") + name;
        FReport.Add(file, fileName, placeOf(same[1]).Line ? placeOf(same[1]) : where,
            "resource string names " + list + " are all saved as " + key + ": only the last value is kept");
    }
}

// The keys a capture would write for the form, with what they hold.
struct TCapturedText {
    std::string Key;
    std::string Text;
    std::string What; // "the caption of OpenButton (TButton)"
};

std::vector<TCapturedText> CapturedTexts(const vcl::TComponent& root, const TFormSession& session)
{
    std::vector<TCapturedText> texts;
    texts.push_back({ root.Name() + ".C", vcl::GetStrProp(root, "caption"), "the form's caption" });
    for (int i = 0; i < root.ComponentCount(); ++i) {
        const vcl::TComponent& c = *root.Components(i);
        if (!session.IsFromFile(c))
            continue;
        const std::string owner = c.Name() + " (" + c.ClassName() + ")";
        if (const vcl::TCollection* items = XKTLang::TextItemsOf(&c).Items) {
            for (int j = 0; j < items->Count(); ++j) {
                const std::string text = vcl::GetStrProp(*items->Items(j), "Text");
                if (!text.empty())
                    texts.push_back({ c.Name() + "." + std::to_string(j) + ".T", text,
                        "item " + std::to_string(j) + " of " + owner });
            }
            continue;
        }
        for (const char* property : { "caption", "hint", "text" }) {
            const vcl::TPropInfo* prop = vcl::GetPropInfo(c, property);
            if (!prop)
                continue;
            const std::string text = vcl::GetStrProp(c, *prop);
            if (text.empty() || (std::string_view(property) == "caption" && text == "-"))
                continue;
            const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(property[0])));
            texts.push_back(
                { c.Name() + "." + letter, text, "the " + std::string(property) + " of " + owner });
        }
    }
    return texts;
}

void TChecker::CheckFormFile(const TFormOfFile* form, const vcl::TComponent& root, int file,
    const std::string& fileName, const TFormSession& session)
{
    auto problem = [&](const std::string& text) { FReport.Add(file, fileName, {}, text); };
    const std::vector<TCapturedText> texts = CapturedTexts(root, session);
    if (!form) {
        problem("no language has a section for form " + root.Name());
    } else {
        for (const TCapturedText& t : texts) {
            const bool anyHas = std::any_of(form->Languages.begin(), form->Languages.end(),
                [&](const TLanguageOfForm& l) { return l.Entries.Find(t.Key) != nullptr; });
            if (!anyHas)
                problem("no language has " + t.Key + ", " + t.What + ": " + QuotedText(t.Text));
        }
    }
    for (const TCapturedText& t : texts)
        if (t.Key != root.Name() + ".C" && t.Text.find('|') != std::string::npos)
            problem(t.What
                + " holds \"|\", which the language file cannot carry (the rest is read as a charset): "
                + QuotedText(t.Text));
    if (const XKTLang::TXKTLang* lang = session.Lang()) {
        std::vector<std::string> names;
        for (const std::string& line : *lang->ResStrings())
            if (const std::size_t eq = line.find('='); eq != std::string::npos)
                names.push_back(line.substr(0, eq));
        CheckResStringNames(names, file, fileName, {}, [](const std::string&) { return TTextPlace {}; });
    }
}

} // namespace

int RunCheckCommand(const TArgs& args, std::ostream& out, std::ostream& err)
{
    return RunCommand(args, CheckHelp, out, err, [&](const TCommandLine& line) {
        line.ExpectOperands(1, std::size_t(-1), "the language FILE");
        const std::string& fileName = line.Operands()[0];
        const auto [path, text] = ReadExistingLangFile(fileName);
        const vcl::TIniFile ini(path);
        std::vector<TFormOfFile> forms = FormsOfFile(ini);

        // Read every form before reporting, so that a malformed one stops
        // the check before anything is printed. Reading resolves a form's
        // LangFile, and with ScanLngFile creates it when missing: the scratch
        // folder as the application's folder takes that, and the user's
        // folders stay as they are.
        TScratchFolder scratch("check");
        std::vector<std::unique_ptr<TFormSession>> sessions;
        for (std::size_t i = 1; i < line.Operands().size(); ++i) {
            TFormOptions options;
            options.FormPath = line.Operands()[i];
            options.BaseDir = scratch.Path().string();
            sessions.push_back(std::make_unique<TFormSession>(options));
        }

        TReport report;
        TChecker checker(fileName, text, report);
        checker.CheckText();
        for (std::size_t i = 0; i < sessions.size(); ++i) {
            const vcl::TComponent& root = sessions[i]->Form();
            auto form = std::find_if(forms.begin(), forms.end(),
                [&](const TFormOfFile& f) { return SameIniName(f.Form, root.Name()); });
            if (form != forms.end() && !form->Root)
                form->Root = &root;
            checker.CheckFormFile(form == forms.end() ? nullptr : &*form, root, static_cast<int>(i) + 1,
                sessions[i]->FormFileName(), *sessions[i]);
        }
        for (const TFormOfFile& form : forms)
            checker.CheckForm(form);

        out << fileName << ":\n";
        for (const TFormOfFile& form : forms)
            checker.PrintSummary(form, out);
        report.Print(out);
        if (report.Count() == 0) {
            out << "no problems found\n";
            return 0;
        }
        out << report.Count() << " problem(s) found\n";
        return 1;
    });
}

} // namespace xktcli
