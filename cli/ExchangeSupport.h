// What export, import and status share: a language file's units for one
// language, placed at their lines and, with form files, given their
// components' classes.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "FormSession.h"
#include "LangFileText.h"
#include "ScratchFolder.h"
#include "exchange/Catalog.h"

namespace xktcli {

// Form files read as check reads them: in the designing state's absence,
// with a scratch folder as the application's folder, so that no LangFile
// they name is created or changed. Raises before anything is printed.
class TExchangeForms {
public:
    explicit TExchangeForms(const std::vector<std::string>& formPaths);
    // Gives a unit of a form read here the class of its component.
    void NameClass(exchange::TUnit& unit) const;
    // Whether `form` is the form of one of the files.
    bool HasForm(std::string_view form) const;
    // Each form read here that is not one of the catalog's (the source
    // language has no section of it), once, in the order of the files.
    std::vector<std::string> FormsNotIn(const exchange::TCatalogSource& catalog) const;
    // Passes to `visit` a unit for each text of `form` that the source
    // language lacks (NotInSource): `contexts` holds IniNameKey of the
    // contexts of the source's units of the form.
    void VisitTextsNotInSource(std::string_view form, std::unordered_set<std::string> contexts,
        const exchange::TUnitVisitor& visit) const;

private:
    TScratchFolder FScratch;
    std::vector<std::unique_ptr<TFormSession>> FSessions;
};

// The entry's line in the language file for the unit: the language's own
// entry where it has one, else the source language's.
void PlaceUnit(exchange::TUnit& unit, const std::string& sourceLanguage, const TEntryLines& entries);

// capture --source: runs `capture` on the language file at `path`, then
// records, as import does, the source text of each unit whose translation
// into `language` it changed (one write-back), and says how many on `out`.
// Returns what `capture` returns. EExchangeError, before `capture` runs,
// when the file has no section of the source language; in a build without
// the exchange library, EUsageError.
int CaptureRecordingSources(const std::string& path, const std::string& source, const std::string& language,
    const std::function<int()>& capture, std::ostream& out);

// "--form A,B": the form names, none for all forms.
std::vector<std::string> FormNames(const std::optional<std::string>& list);

} // namespace xktcli
