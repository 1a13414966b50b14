// XLIFF 1.2, the version translators' tools read most widely, read and
// written through pugixml.
#pragma once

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

// Reads XLIFF 1.2 from `bytes`, shown as `fileName` in messages.
// EExchangeError "FILE:LINE: ..." for XML that is not well-formed, another
// root or version, files that disagree on their languages, a trans-unit
// without id or source, a duplicate id and inline markup in a text.
TExchangeFile ReadXliff(std::string_view bytes, const std::string& fileName);
// The same for the file at `path`, read once; EExchangeError when it cannot be read.
TExchangeFile ReadXliffFile(const std::string& path, const std::string& fileName);

} // namespace exchange
