// Gettext PO, read and written through the gettext project's libgettextpo.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "Catalog.h"
#include "ExchangeFile.h"

// The library's handles, declared as its header declares them.
typedef struct po_file* po_file_t;
typedef struct po_message_iterator* po_message_iterator_t;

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

// FormatPo piece by piece, for catalogs too large to hold whole: the
// header, then the units as they are added, passed through the library a
// batch at a time, each batch's text handed to `write`. The catalog gives
// the languages; its units are not read.
class TPoWriter {
public:
    TPoWriter(const TCatalog& catalog, std::string langFileName, std::filesystem::path workFolder,
        std::function<void(std::string_view)> write);
    ~TPoWriter();
    TPoWriter(const TPoWriter&) = delete;
    TPoWriter& operator=(const TPoWriter&) = delete;

    void Add(const TUnit& unit);
    // Writes what is left; the header alone when no unit was added.
    void Finish();

private:
    void StartBatch();
    void WriteBatch();
    void DropBatch();

    const TCatalog& FCatalog;
    std::string FLangFileName;
    std::filesystem::path FWorkFolder;
    std::function<void(std::string_view)> FWrite;
    po_file_t FFile = nullptr;
    po_message_iterator_t FIterator = nullptr;
    std::size_t FInBatch = 0;
    std::size_t FBatches = 0;
    std::string FHeader; // as the first batch has it
};

// EExchangeError naming the unit when a text of it is not UTF-8, which PO
// files carry only: what TPoWriter::Add raises, to be asked before anything
// is written.
void RequirePoText(const TUnit& unit);

// Reads the PO file at `path`, shown as `fileName` in messages. Obsolete
// messages are left out. EExchangeError "FILE:LINE: message" for what the
// library finds malformed (every error it reports, up to a few), a charset
// other than UTF-8, a message with plural forms or without msgctxt, and a
// text that is not UTF-8.
TExchangeFile ReadPo(const std::string& path, const std::string& fileName);

} // namespace exchange
