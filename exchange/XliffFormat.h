// XLIFF 1.2, the version translators' tools read most widely, read and
// written through pugixml.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "Catalog.h"
#include "ExchangeFile.h"

namespace exchange {

// The catalog as XLIFF 1.2: one <file> per form (original the form's name,
// source-language, target-language), one <trans-unit> per unit with id the
// context, <source>, <target> with state new (no translation), translated
// or needs-review-translation (stale), and a <note> from UnitNote.
// Translated units carry approved="yes". EExchangeError when a text is not
// UTF-8 or holds a character XML 1.0 cannot carry.
std::string FormatXliff(const TCatalog& catalog);

// FormatXliff piece by piece, for catalogs too large to hold whole: each
// form's units added after the form is started, each printed through
// pugixml as the whole document prints it, and handed to `write`.
class TXliffWriter {
public:
    // EExchangeError when a language's name cannot be carried.
    TXliffWriter(const std::string& sourceLanguage, const std::string& language,
        std::function<void(std::string_view)> write);

    void StartForm(const std::string& form);
    void Add(const TUnit& unit);
    // Writes what is left; the document without files when no form was started.
    void Finish();

private:
    void EndForm();

    std::string FSourceLanguage;
    std::string FLanguage;
    std::function<void(std::string_view)> FWrite;
    std::string FRootOpening; // the declaration and the root's start tag, as the document prints them
    std::string FRootClosing;
    bool FFormStarted = false;
    std::string FFormEmpty; // the started form's file without units
    std::string FFormOpening; // the same with units: up to its first unit, and after its last
    std::string FFormClosing;
    bool FFormHasUnits = false;
};

// EExchangeError naming the unit when a text of it cannot be carried: what
// TXliffWriter::Add raises, to be asked before anything is written.
void RequireXliffText(const TUnit& unit);

// Reads XLIFF 1.2 from `bytes`, shown as `fileName` in messages.
// EExchangeError "FILE:LINE: ..." for XML that is not well-formed, another
// root or version, files that disagree on their languages, a trans-unit
// without id or source, a duplicate id and inline markup in a text.
TExchangeFile ReadXliff(std::string_view bytes, const std::string& fileName);
// The same for the file at `path`, read once; EExchangeError when it cannot be read.
TExchangeFile ReadXliffFile(const std::string& path, const std::string& fileName);

} // namespace exchange
