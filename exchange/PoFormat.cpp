/*
 * Writes a catalog as PO text and reads PO files into exchange units, with libgettextpo doing the
 * formatting and parsing. Each read or write of a file goes through CallPoLibrary, which makes the
 * caller's error record current for the C handlers and turns a fatal error into a false result;
 * only after the library has been left is an exception thrown. The writer builds a library file of
 * limited size, has it written to the work folder, reads the bytes back and passes them on,
 * dropping the repeated header from later batches. Finish must follow the last Add, or the
 * remaining units are lost.
 */
#include "PoFormat.h"

#include <cerrno>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include <gettext-po.h>

#include "ExchangeErrors.h"

namespace exchange {

namespace {

constexpr std::size_t MaxReportedErrors = 10;
// Messages the library holds at once while a file is written.
constexpr std::size_t BatchSize = 1000;
constexpr const char* PluralForms = "nplurals=2; plural=(n != 1);";
// The writer puts this field in the header and ReadPo looks it up again, which is how an exported
// file can later tell an import its source language.
constexpr const char* SourceLanguageField = "X-Source-Language";

// What the library reports while one file is read or written. The library
// is C: its handler records and returns, and jumps back to the call only
// where it must not return (a fatal error), with no C++ object alive between.
struct TPoErrors {
    // Messages show this name, not the one the library passes to the handler.
    std::string FileName;
    std::vector<std::string> Messages;
    // Counts errors past the limit too, so it can exceed the number of messages kept.
    std::size_t Count = 0;
    // Valid only while the CallPoLibrary call that set it is still running.
    std::jmp_buf Fatal;
};

// The handlers take no user pointer, so they find the record of the running call here. It is set
// by CallPoLibrary and null outside it; being per thread, it keeps calls on different threads
// apart.
thread_local TPoErrors* CurrentErrors = nullptr;

void RecordPoError(const char* fileName, std::size_t line, const char* text)
{
    TPoErrors& errors = *CurrentErrors;
    if (++errors.Count > MaxReportedErrors)
        return;
    std::string message = errors.FileName;
    // The library passes -1 as the line when it has none.
    if (fileName && line != std::size_t(-1))
        message += ":" + std::to_string(line);
    message += ": ";
    message += text ? text : "error";
    // Trailing line ends are cut because RaisePoErrors puts its own between messages.
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    errors.Messages.push_back(std::move(message));
}

void OnPoError(
    int severity, po_message_t, const char* fileName, std::size_t line, std::size_t, int, const char* text)
{
    // A warning is not counted either, so a file that only causes warnings is still accepted.
    if (severity == PO_SEVERITY_WARNING)
        return;
    RecordPoError(fileName, line, text);
    // The jump is made here and not in RecordPoError, whose string is already destroyed by now; a
    // jump across it would skip its destructor.
    if (severity == PO_SEVERITY_FATAL_ERROR)
        std::longjmp(CurrentErrors->Fatal, 1);
}

// For an error about two places, only the first place and its text are recorded.
void OnPoError2(int severity, po_message_t message, const char* fileName, std::size_t line,
    std::size_t column, int multiline, const char* text, po_message_t, const char*, std::size_t, std::size_t,
    int, const char*)
{
    OnPoError(severity, message, fileName, line, column, multiline, text);
}

const po_xerror_handler PoErrorHandler { OnPoError, OnPoError2 };

// Runs one library call with `errors` collecting what it reports; false
// when it ended with a fatal error.
template <class F> bool CallPoLibrary(TPoErrors& errors, F call)
{
    CurrentErrors = &errors;
    // volatile keeps the value defined when control comes back through longjmp.
    volatile bool completed = false;
    // setjmp returns 0 on the direct pass and 1 after a fatal error, which skips the call. What
    // `call` runs must hold no C++ object with a destructor at that moment, since the jump unwinds
    // nothing.
    if (setjmp(errors.Fatal) == 0) {
        call();
        completed = true;
    }
    CurrentErrors = nullptr;
    return completed;
}

[[noreturn]] void RaisePoErrors(const TPoErrors& errors)
{
    std::string text;
    for (const std::string& message : errors.Messages)
        text += (text.empty() ? "" : "\n") + message;
    // With 14 errors, 10 are listed and the last line says "and 4 more error(s)".
    if (errors.Count > errors.Messages.size())
        text += "\n" + errors.FileName + ": and " + std::to_string(errors.Count - errors.Messages.size())
            + " more error(s)";
    throw EExchangeError(text);
}

struct TPoIteratorFree {
    void operator()(po_message_iterator_t it) const { po_message_iterator_free(it); }
};
using TPoIterator = std::unique_ptr<std::remove_pointer_t<po_message_iterator_t>, TPoIteratorFree>;

// The library frees a message's parts with its file but not its context,
// which it does free when the context is changed: each is cleared first,
// so that a file of a million messages leaves nothing behind.
struct TPoFileFree {
    void operator()(po_file_t file) const
    {
        // The list of domains ends with a null pointer.
        for (const char* const* domain = po_file_domains(file); *domain; ++domain) {
            TPoIterator it(po_message_iterator(file, *domain));
            while (po_message_t message = po_next_message(it.get()))
                po_message_set_msgctxt(message, nullptr);
        }
        po_file_free(file);
    }
};
using TPoFile = std::unique_ptr<std::remove_pointer_t<po_file_t>, TPoFileFree>;

// The revision date stays empty, so the header is the same text for each batch; WriteBatch relies
// on that when it cuts the header off.
std::string HeaderText(const TCatalog& catalog, const std::string& langFileName)
{
    return "Project-Id-Version: " + langFileName + "\n"
        + "PO-Revision-Date: \n"
          "Last-Translator: \n"
          "Language-Team: \n"
          "Language: "
        + catalog.Language + "\n"
        + "MIME-Version: 1.0\n"
          "Content-Type: text/plain; charset=UTF-8\n"
          "Content-Transfer-Encoding: 8bit\n"
          "Plural-Forms: "
        + PluralForms + "\n" + SourceLanguageField + ": " + catalog.SourceLanguage + "\n";
}

po_message_t MessageOf(const TUnit& unit, const std::string& langFileName)
{
    po_message_t message = po_message_create();
    po_message_set_msgctxt(message, unit.Context.c_str());
    po_message_set_msgid(message, unit.Source.c_str());
    // A unit without a translation gets an empty msgstr, which AddMessage reads back as not
    // translated.
    po_message_set_msgstr(message, unit.Translation.value_or("").c_str());
    po_message_set_extracted_comments(message, UnitNote(unit).c_str());
    if (unit.Line > 0)
        po_message_add_filepos(message, langFileName.c_str(), static_cast<std::size_t>(unit.Line));
    // A stale unit comes back marked for review, and so is not imported, unless the translator
    // clears the flag.
    po_message_set_fuzzy(message, unit.Stale);
    return message;
}

std::string ReadWrittenFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A failed open sets the fail state without end-of-file, so a missing file is caught here and
    // not taken for an empty one.
    if (!in.good() && !in.eof())
        throw EExchangeError(path.string() + ": cannot read the PO file written");
    return bytes;
}

// A header field's value; empty when the header lacks it.
std::string HeaderField(const char* header, const char* field)
{
    if (!header)
        return {};
    // The library returns an allocated copy, which the caller must free.
    char* value = po_header_field(header, field);
    if (!value)
        return {};
    std::string result(value);
    std::free(value);
    return result;
}

void RequireUtf8Charset(const char* header, const std::string& fileName)
{
    const std::string type = HeaderField(header, "Content-Type");
    // The search runs on the folded text, but the value is cut from the original at the same
    // offset, so that the message shows it as written. In "text/plain; charset=UTF-8" the match is
    // at 12, and 12 + 8 gives "UTF-8". A header that names no charset passes here; AddMessage
    // still checks each text.
    const std::size_t at = vcl::IniNameKey(type).find("charset=");
    if (at == std::string::npos)
        return;
    const std::string charset = type.substr(at + 8);
    if (!vcl::SameIniName(vcl::TrimIniBlanks(charset), "UTF-8"))
        throw EExchangeError(fileName + ": the charset is " + charset + "; PO files are read in UTF-8 only");
}

void AddMessage(po_message_t message, TExchangeFile& file)
{
    const char* context = po_message_msgctxt(message);
    const std::string source = po_message_msgid(message);
    // Only an empty msgid without a context is the header. With a context, an empty msgid is an
    // ordinary unit whose source text is empty.
    if (!context && source.empty())
        return; // the header
    if (!context || *context == '\0')
        throw EExchangeError(file.FileName + ": the message \"" + source
            + "\" has no msgctxt, which names its key in the language file");
    if (po_message_msgid_plural(message))
        throw EExchangeError(file.FileName + ": " + context + ": a message with plural forms; the language "
            + "file holds one text per key");
    // Line is left at 0, so import messages for PO units name the file and the key only.
    TTranslatedUnit unit;
    unit.Context = context;
    unit.Source = source;
    unit.Translation = po_message_msgstr(message);
    unit.NeedsReview = po_message_is_fuzzy(message) != 0;
    unit.ReviewState = unit.NeedsReview ? "fuzzy" : "";
    RequireUtf8(unit.Context, file.FileName);
    RequireUtf8(unit.Source, file.FileName + ": " + unit.Context);
    RequireUtf8(unit.Translation, file.FileName + ": " + unit.Context);
    file.Units.push_back(std::move(unit));
}

} // namespace

// The catalog is kept by reference and must outlive the writer, as HeaderText reads its languages
// again for each batch.
TPoWriter::TPoWriter(const TCatalog& catalog, std::string langFileName, std::filesystem::path workFolder,
    std::function<void(std::string_view)> write)
    : FCatalog(catalog)
    , FLangFileName(std::move(langFileName))
    , FWorkFolder(std::move(workFolder))
    , FWrite(std::move(write))
{
    RequireUtf8(FLangFileName, "the language file's name");
}

TPoWriter::~TPoWriter()
{
    // Frees a batch that was never written, for instance after an exception; it does not send it
    // to FWrite.
    DropBatch();
}

void TPoWriter::Add(const TUnit& unit)
{
    // Checked before a batch is started, so a refused text leaves the writer as it was.
    RequirePoText(unit);
    if (!FFile)
        StartBatch();
    // The inserted message belongs to the library file from here on and is freed with it.
    po_message_insert(FIterator, MessageOf(unit, FLangFileName));
    if (++FInBatch == BatchSize)
        WriteBatch();
}

void TPoWriter::Finish()
{
    // No file is open when nothing was added or when the last Add filled a batch. After exactly
    // 1000 units this writes a second batch of the header alone, and the header is then cut off.
    if (!FFile)
        StartBatch();
    WriteBatch();
}

// Each batch has the header, which tells the library the charset; the
// text goes out once.
void TPoWriter::StartBatch()
{
    FFile = po_file_create();
    // A null domain stands for the default one. The header is inserted before any unit, so it
    // comes first in the file.
    FIterator = po_message_iterator(FFile, nullptr);
    po_message_t header = po_message_create();
    po_message_set_msgid(header, "");
    po_message_set_msgstr(header, HeaderText(FCatalog, FLangFileName).c_str());
    po_message_insert(FIterator, header);
}

void TPoWriter::WriteBatch()
{
    po_message_iterator_free(FIterator);
    // Cleared so that DropBatch does not free it a second time.
    FIterator = nullptr;
    const std::filesystem::path path = FWorkFolder / "export.po";
    TPoErrors errors { path.string(), {}, 0, {} };
    // Built ahead of the call so that the lambda creates no string that a fatal jump would leave
    // undestroyed.
    const std::string pathText = path.string();
    po_file_t file = FFile;
    const bool completed
        = CallPoLibrary(errors, [&] { po_file_write(file, pathText.c_str(), &PoErrorHandler); });
    // The batch is freed before the result is looked at, so the writer holds nothing of it even
    // when an error is raised.
    DropBatch();
    if (!completed || errors.Count > 0)
        RaisePoErrors(errors);
    const std::string bytes = ReadWrittenFile(path);
    if (FBatches++ == 0) {
        // The header's lines, up to the blank line before the first message.
        FHeader = bytes.substr(0, bytes.find("\n\n") + 1);
        FWrite(bytes);
        return;
    }
    // Cutting by length is right only if the header is the same byte for byte, so this is checked
    // first.
    if (bytes.compare(0, FHeader.size(), FHeader) != 0)
        throw EExchangeError(
            path.string() + ": the library wrote the header of a part of the file differently");
    FWrite(std::string_view(bytes).substr(FHeader.size()));
}

// May be called at any time and more than once: the pointers are tested and then cleared. The
// iterator goes before the file it walks, and the zero count lets the next Add start a full batch.
void TPoWriter::DropBatch()
{
    if (FIterator)
        po_message_iterator_free(FIterator);
    if (FFile)
        TPoFileFree()(FFile);
    FIterator = nullptr;
    FFile = nullptr;
    FInBatch = 0;
}

void RequirePoText(const TUnit& unit)
{
    RequireUtf8(unit.Source, unit.Context);
    RequireUtf8(unit.Translation.value_or(""), unit.Context);
}

std::string FormatPo(
    const TCatalog& catalog, const std::string& langFileName, const std::filesystem::path& workFolder)
{
    std::string bytes;
    // The pieces are appended in the order the batches are written, so joined together they form
    // one PO file with one header.
    TPoWriter writer(catalog, langFileName, workFolder, [&](std::string_view piece) { bytes += piece; });
    for (const TUnit& unit : catalog.Units)
        writer.Add(unit);
    writer.Finish();
    return bytes;
}

TExchangeFile ReadPo(const std::string& path, const std::string& fileName)
{
    TPoErrors errors { fileName, {}, 0, {} };
    // Stays null when a fatal error ends the call; the owner below then has nothing to free.
    po_file_t read = nullptr;
    const bool completed = CallPoLibrary(errors, [&] { read = po_file_read(path.c_str(), &PoErrorHandler); });
    TPoFile file(read);
    // Reported errors come first because they say more than errno, which is used only when the
    // library gave no file and no message.
    if (!completed || errors.Count > 0)
        RaisePoErrors(errors);
    if (!file)
        throw EExchangeError(fileName + ": cannot read the PO file: " + std::strerror(errno));
    TExchangeFile result;
    result.FileName = fileName;
    // The header is taken from the default domain, while the loop below gathers the units of every
    // domain into one list.
    const char* header = po_file_domain_header(file.get(), nullptr);
    RequireUtf8Charset(header, fileName);
    result.Language = HeaderField(header, "Language");
    result.SourceLanguage = HeaderField(header, SourceLanguageField);
    for (const char* const* domain = po_file_domains(file.get()); *domain; ++domain) {
        TPoIterator it(po_message_iterator(file.get(), *domain));
        while (po_message_t message = po_next_message(it.get()))
            if (!po_message_is_obsolete(message))
                AddMessage(message, result);
    }
    return result;
}

} // namespace exchange
