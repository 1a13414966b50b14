// How far a language's translation of each form has come, counted against
// the source language's units.
#pragma once

#include <string>
#include <vector>

#include "Catalog.h"

namespace exchange {

enum class TUnitState {
    Translated, // a text of its own, made from the source text as it is now
    Identical, // the same text as the source: translated, or copied by a capture
    Untranslated, // missing or empty
    Stale, // made from a source text that has changed since
};

// As PO tools count: Translated and Identical are translated, Stale is fuzzy.
TUnitState StateOf(const TUnit& unit);
std::string_view StateName(TUnitState state); // "translated", "identical", ...

struct TFormStatus {
    std::string Form;
    std::size_t Units = 0;
    std::size_t Translated = 0; // Translated and Identical
    std::size_t Identical = 0;
    std::size_t Untranslated = 0;
    std::size_t Stale = 0;
    std::size_t NotInSource = 0; // of the units, texts of a form file the source language lacks
    std::vector<const TUnit*> Open; // Identical, Untranslated or Stale, in catalog order

    // Of the units, the share translated with a text of their own, rounded down.
    std::size_t DonePercent() const;
};

// One status per form of the catalog, in its order. The units stay the
// catalog's.
std::vector<TFormStatus> CountStatus(const TCatalog& catalog);

} // namespace exchange
