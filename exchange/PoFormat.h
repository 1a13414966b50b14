// Gettext PO, read and written through the gettext project's libgettextpo.
#pragma once

#include <filesystem>
#include <string>

#include "Catalog.h"
#include "ExchangeFile.h"

namespace exchange {

// The catalog as a PO file: a header with Language, the UTF-8 charset,
// plural forms and X-Source-Language; per unit msgctxt the context, msgid
// the source text, msgstr the translation, an extracted comment from
// UnitNote, a reference "langFileName:LINE" where the unit has a line, and
// the fuzzy flag on stale units. The library writes the file into
// `workFolder`; the bytes are returned. EExchangeError when a text is not
// UTF-8 or the library fails.
std::string FormatPo(
    const TCatalog& catalog, const std::string& langFileName, const std::filesystem::path& workFolder);

// Reads the PO file at `path`, shown as `fileName` in messages. Obsolete
// messages are left out. EExchangeError "FILE:LINE: message" for what the
// library finds malformed (every error it reports, up to a few), a charset
// other than UTF-8, a message with plural forms or without msgctxt, and a
// text that is not UTF-8.
TExchangeFile ReadPo(const std::string& path, const std::string& fileName);

} // namespace exchange
