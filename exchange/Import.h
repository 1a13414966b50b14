// Bringing translations from a PO or XLIFF file back into the language file.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Catalog.h"
#include "ExchangeFile.h"
#include "vcl/IniFiles.h"

namespace exchange {

// The language to import into: `given` (--language) or the file's own.
// EExchangeError when the two differ, when neither names one, and when the
// file does not name its source language.
std::string ImportLanguage(const TExchangeFile& file, const std::optional<std::string>& given);

struct TImportWrite {
    std::string Section;
    std::string Key;
    std::string Value;
};

struct TImportPlan {
    // Changed translations, each followed by the record of its source text,
    // and records renewed for stale translations now confirmed.
    std::vector<TImportWrite> Writes;
    std::vector<std::string> Imported; // contexts whose translation changed
    std::vector<std::string> Confirmed; // stale, now taken as they stand
    std::vector<std::string> FromOlderSource; // imported, but made from a source text since changed
    std::vector<std::string> Empty; // not imported: no translation
    std::vector<std::string> NeedsReview; // not imported: fuzzy or a state that asks for work
    std::size_t Unchanged = 0;
};

// What importing `file` into the catalog's language changes: only
// translations that differ from the file's, stored as capture stores them
// with the entry's charset part kept. EExchangeError listing every unit
// refused (and nothing planned): a context the source language does not
// have (with the nearest one it has), a text the language file cannot carry.
TImportPlan PlanImport(const TCatalog& catalog, const TExchangeFile& file);

// Records the plan's writes in `ini`; the caller writes the file back.
void ApplyImport(vcl::TIniFile& ini, const TImportPlan& plan);

} // namespace exchange
