// The kinds of check that `xktlang check` runs. Each adds what it finds to
// the report; none changes a file.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "CheckModel.h"
#include "CheckReport.h"
#include "FormSession.h"
#include "langfile/LangFile.h"

namespace xktcli {

// The text of the file, as the pass over it finds it: bytes that are not
// UTF-8, duplicate sections and keys, entries before the first section.
class TTextChecks final : public TTextFindings {
public:
    TTextChecks(const std::string& fileName, TReport& report);
    void InvalidUtf8(TTextPlace place) override;
    void DuplicateSection(TTextPlace place, std::string_view name, int firstLine) override;
    void DuplicateKey(
        TTextPlace place, std::string_view section, std::string_view key, int firstLine) override;
    void EntryBeforeFirstSection(TTextPlace place, std::string_view key) override;

private:
    const std::string& FFileName;
    TReport& FReport;
};

// Finds the form's typo'd keys (see TKeyTypo), which the other checks then
// leave to CheckTypos: one problem each instead of a missing key in every
// language and a deleted one in this. With the form read, a key of one of
// its components is no typo.
void FindTypos(TFormOfFile& form);
// "KEY: did you mean MEANT?" at each typo'd key.
void CheckTypos(const TFormOfFile& form, const TLangFileReport& report);
// The number of single-character insertions, deletions and substitutions
// from `a` to `b`, or `limit` + 1 when it is more than `limit`.
std::size_t EditDistance(std::string_view a, std::string_view b, std::size_t limit);

// Sections and keys that other languages of the form have and one lacks.
void CheckCoverage(const TFormOfFile& form, const TLangFileReport& report);
// Per language of the form: its entries, resource strings and coverage.
void PrintCoverage(const TFormOfFile& form, std::ostream& out);

// Entries that apply nothing or not what they seem to: keys without a
// component or property, the form's name in another case, charset parts
// that are not numbers; with the form read, components, items and
// properties it lacks.
void CheckEntries(const TFormOfFile& form, const TLangFileReport& report);

// Texts of one key whose count of "&" accelerators or %-placeholders
// differs from the count most languages have.
void CheckCounts(const TFormOfFile& form, const TLangFileReport& report);
// "&&" shows one ampersand; a single "&" before a character marks it.
int AcceleratorCount(std::string_view text);
// Format-style directives: "%" [index ":"] ["-"] [width] ["." precision]
// type; "%%" is a percent sign.
int PlaceholderCount(std::string_view text);

// Resource-string names given by number, with the place of each.
struct TResStringNames {
    std::size_t Count = 0;
    std::function<std::string_view(std::size_t)> Name;
    std::function<TTextPlace(std::size_t)> Place;
};

// Resource-string names that saving cuts or folds into one, given as the
// file or the form holds them; `where` stands for names whose place has no
// line.
void CheckResStringNames(
    const TResStringNames& names, int file, const std::string& fileName, TTextPlace where, TReport& report);
// The same for each resource-string section of the form.
void CheckResStringSections(const TFormOfFile& form, const TLangFileReport& report);

// Translations made from a source text that has changed since, as the
// record of source texts that import keeps says (see exchange/SourceRecord.h);
// the accessor reads the file at `path` only when it has that record.
void CheckStale(const std::string& path, const TLangFileReport& report);

// A key a capture would write for the form, with what it holds.
struct TCapturedText {
    std::string Key;
    std::string Text;
    std::string What; // "the caption of OpenButton (TButton)"
    int Line = 0; // of the property in the form file; 0 when the file does not state it
    langfile::TStoredAs StoredAs = langfile::TStoredAs::Entry;
};
// The texts a capture of the form would write, the form's caption first
// (where the form's class has one), then its named components' in their
// order; empty ones only for the caption. Without `withLines` every Line
// is 0, and the form file is not searched for them.
std::vector<TCapturedText> CapturedTexts(
    const vcl::TComponent& root, const TFormSession& session, bool withLines = true);

// A form file against the file's sections for it (null when there are
// none): texts no language has, texts the file cannot carry,
// resource-string names.
void CheckFormFile(const TFormOfFile* form, int file, const TFormSession& session, TReport& report);

// --fit: the texts of each form that do not fit their controls in the
// languages of `langFile`, printed to `out`, as lines or as JSON; returns
// the exit status. EUsageError in a build without drawing.
int RunFitCheck(
    const std::vector<std::string>& formPaths, const std::string& langFile, bool json, std::ostream& out);

} // namespace xktcli
