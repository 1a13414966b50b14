// A PO or XLIFF file as translators' tools hand it back: its languages and
// its units, each with what the translator made of it.
#pragma once

#include <string>
#include <vector>

namespace exchange {

struct TTranslatedUnit {
    std::string Context; // the unit's name: msgctxt, trans-unit id
    std::string Source; // the source text the translation was made from
    std::string Translation; // empty: not translated
    // Marked for review (PO "fuzzy", an XLIFF state other than translated,
    // signed-off or final): not to be imported as it stands.
    bool NeedsReview = false;
    std::string ReviewState; // "fuzzy" or the XLIFF state, for messages
    int Line = 0; // in the file, where the reader knows it; 0 otherwise
};

struct TExchangeFile {
    std::string FileName; // as messages name it
    std::string Language; // empty when the file does not say
    std::string SourceLanguage; // empty when the file does not say
    std::vector<TTranslatedUnit> Units;
};

} // namespace exchange
