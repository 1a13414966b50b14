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

// A unit that asks for work, as a to-do list names it.
struct TOpenUnit {
    std::string Context;
    std::string Source;
    TUnitState State;
};

struct TFormStatus {
    std::string Form;
    std::size_t Units = 0;
    std::size_t Translated = 0; // Translated and Identical
    std::size_t Identical = 0;
    std::size_t Untranslated = 0;
    std::size_t Stale = 0;
    std::size_t NotInSource = 0; // of the units, texts of a form file the source language lacks
    std::vector<TOpenUnit> Open; // where asked for: Identical, Untranslated or Stale, in catalog order

    // Of the units, the share translated with a text of their own, rounded down.
    std::size_t DonePercent() const;
};

// Counts units as a catalog is read (VisitCatalog), keeping counts, not
// units: only the open ones where a to-do list is asked for.
class TStatusCounter {
public:
    explicit TStatusCounter(bool listOpen)
        : FListOpen(listOpen)
    {
    }
    // A form's units come one after another, except those NotInSource, which
    // may follow the others.
    void Count(const TUnit& unit);
    // One status per form of `forms` (a catalog's, in its order), counted
    // or with no units.
    std::vector<TFormStatus> Take(const std::vector<std::string>& forms);

private:
    TFormStatus& StatusOf(const TUnit& unit);

    bool FListOpen;
    std::vector<TFormStatus> FCounted; // of the forms with units, in the order met
};

} // namespace exchange
