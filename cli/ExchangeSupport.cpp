/*
 * Ties the units of a language file's catalog to form files and entry lines, and records source
 * texts after a capture. TExchangeForms keeps a session per form file and finds it again by the
 * form's name, so that a unit can be given its component's class while the catalog is being
 * visited. PlaceUnit adds the line and needs no form file. CaptureRecordingSources depends on its
 * order: read the catalog, run the capture, read again, write back the difference.
 */
#include "ExchangeSupport.h"

#include <algorithm>
#include <ostream>
#include <unordered_map>
#include <unordered_set>

#include "Checks.h"
#include "Errors.h"

#include "exchange/SourceRecord.h"
#include "langfile/LangFile.h"

namespace xktcli {

// FScratch is declared before FSessions, so the folder exists before the first session is built
// with its path and is destroyed after the sessions.
TExchangeForms::TExchangeForms(const std::vector<std::string>& formPaths)
    : FScratch("exchange")
{
    for (const std::string& path : formPaths) {
        TFormOptions options;
        options.FormPath = path;
        options.BaseDir = FScratch.Path().string();
        FSessions.push_back(std::make_unique<TFormSession>(options));
    }
}

void TExchangeForms::NameClass(exchange::TUnit& unit) const
{
    // A resource string belongs to no component, so its class stays as it was.
    if (unit.Kind == exchange::TUnitKind::ResString)
        return;
    // When two files hold a form of the same name, the first file given decides the class.
    auto it = std::find_if(FSessions.begin(), FSessions.end(),
        [&](const auto& session) { return SameIniName(session->Form().Name(), unit.Form); });
    if (it == FSessions.end())
        return;
    const vcl::TComponent& form = (*it)->Form();
    // ParseEntry takes a whole entry, so "=" is added to the bare key to get the component's name
    // out of it.
    const vcl::TComponent* component = unit.Kind == exchange::TUnitKind::FormCaption
        ? &form
        : form.FindComponent(langfile::ParseEntry(unit.Key + "=").ComponentName);
    // A component that did not come from the form file gets no class. The form itself is accepted
    // without that question.
    if (component && (component == &form || (*it)->IsFromFile(*component)))
        unit.ComponentClass = component->ClassName();
}

bool TExchangeForms::HasForm(std::string_view form) const
{
    return std::any_of(FSessions.begin(), FSessions.end(),
        [&](const auto& session) { return SameIniName(session->Form().Name(), form); });
}

std::vector<std::string> TExchangeForms::FormsNotIn(const exchange::TCatalogSource& catalog) const
{
    std::vector<std::string> missing;
    for (const auto& session : FSessions) {
        const std::string& name = session->Form().Name();
        auto same = [&](std::string_view form) { return SameIniName(form, name); };
        bool inCatalog = false;
        // Stops at the first match, since one section of the form is enough.
        for (std::size_t form = 0; form < catalog.FormCount() && !inCatalog; ++form)
            inCatalog = same(catalog.FormName(form));
        if (!inCatalog && std::none_of(missing.begin(), missing.end(), same))
            missing.push_back(name);
    }
    return missing;
}

void TExchangeForms::VisitTextsNotInSource(std::string_view form, std::unordered_set<std::string> contexts,
    const exchange::TUnitVisitor& visit) const
{
    for (const auto& session : FSessions) {
        const vcl::TComponent& root = session->Form();
        if (!SameIniName(root.Name(), form))
            continue;
        for (const TCapturedText& text : CapturedTexts(root, *session)) {
            exchange::TUnit unit;
            unit.Form = root.Name();
            unit.Key = text.Key;
            unit.Context = root.Name() + "." + text.Key;
            // The form's own caption has the form's name in its key: for MainForm the key is
            // "MainForm.C" and the context "MainForm.MainForm.C".
            unit.Kind = text.Key == root.Name() + ".C" ? exchange::TUnitKind::FormCaption
                                                       : exchange::TUnitKind::Entry;
            // The text as the source language would hold it after a capture.
            const std::string stored = unit.Kind == exchange::TUnitKind::Entry
                ? langfile::EntryValue(text.Text, "")
                : langfile::FormCaptionValue(text.Text);
            // Encoded as an entry and decoded again, so that the text gets the shape it would have
            // if read from the file.
            unit.Source = exchange::DecodeStoredText(stored, unit.Kind).Text;
            unit.NotInSource = true;
            // `contexts` is this call's own copy and grows here, so a text met twice, as when two
            // files hold the same form, is visited once. An empty text is passed over before it
            // can take a context.
            if (!unit.Source.empty() && contexts.insert(IniNameKey(unit.Context)).second)
                visit(std::move(unit));
        }
    }
}

void PlaceUnit(exchange::TUnit& unit, const std::string& sourceLanguage, const TEntryLines& entries)
{
    if (unit.TranslationEntry) {
        unit.Line = entries.Line(unit.Section, *unit.TranslationEntry);
        return;
    }
    // Without a translation the place is the source entry, which for a resource string lies in a
    // different section than for a form text.
    const std::string source = unit.Kind == exchange::TUnitKind::ResString
        ? langfile::ResStringSectionName(sourceLanguage, unit.Form)
        : langfile::FormSectionName(sourceLanguage, unit.Form);
    unit.Line = entries.Line(source, unit.SourceEntry);
}

int CaptureRecordingSources(const std::string& path, const std::string& source, const std::string& language,
    const std::function<int()>& capture, std::ostream& out)
{
    std::unordered_map<std::string, std::optional<std::string>> before; // IniNameKey(context)
    // The translations before the capture; emplace keeps the first one if a context occurs twice.
    for (const exchange::TUnit& unit : exchange::ReadCatalog(vcl::TIniFile(path), source, language, {}).Units)
        before.emplace(IniNameKey(unit.Context), unit.Translation);
    const int result = capture();
    // Read anew, because the capture has changed the file since the first reading.
    vcl::TIniFile ini(path);
    std::size_t recorded = 0;
    for (const exchange::TUnit& unit : exchange::ReadCatalog(ini, source, language, {}).Units) {
        auto it = before.find(IniNameKey(unit.Context));
        // A context that was absent before counts as changed once it has a translation. "Auf"
        // before and after is skipped; "Auf" turned into "Öffnen" is recorded.
        if (!unit.Translated() || (it != before.end() && it->second == unit.Translation))
            continue;
        ini.WriteString(std::string(exchange::SourceRecordSection),
            exchange::SourceRecordKey(language, unit.Context),
            exchange::SourceRecordValue({ exchange::SourceFingerprint(unit.Source), source }));
        ++recorded;
    }
    // Written before the count is reported, so that a write that raises is not announced as
    // recorded.
    ini.UpdateFile(vcl::TDeletionFailure::Raise);
    out << "recorded the " << source << " source text of " << recorded << " changed translation(s) in ["
        << exchange::SourceRecordSection << "]\n";
    return result;
}

std::vector<std::string> FormNames(const std::optional<std::string>& list)
{
    std::vector<std::string> names;
    if (!list)
        return names;
    for (std::size_t start = 0;;) {
        const std::size_t comma = list->find(',', start);
        // For "Main, About" the first comma is at 4, giving "Main"; the next search starts at 5
        // and finds none, and substr cuts the oversized count to the rest, trimmed to "About".
        const std::string name(vcl::TrimIniBlanks(std::string_view(*list).substr(start, comma - start)));
        // Catches "A,,B", a trailing comma and an empty list alike; after a trailing comma `start`
        // equals the length, which substr still accepts.
        if (name.empty())
            throw EUsageError("--form " + *list + ": an empty form name");
        names.push_back(name);
        if (comma == std::string::npos)
            return names;
        start = comma + 1;
    }
}

} // namespace xktcli
