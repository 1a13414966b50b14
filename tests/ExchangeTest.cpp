// The exchange library: texts as translators see them and back, the units
// of a language file, the import plan, status counts, and what the PO and
// XLIFF readers refuse.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "exchange/ExchangeErrors.h"
#include "exchange/Import.h"
#include "exchange/PoFormat.h"
#include "exchange/SourceRecord.h"
#include "exchange/Status.h"
#include "exchange/XliffFormat.h"

namespace {

using exchange::TUnitKind;
using xkttest::RaisedMessage;
using xkttest::TTempDir;
using xkttest::WriteFile;

// English with charset parts, German partly translated, Russian missing.
const std::string Fixture = "[English.Main]\n"
                            "Main.C=Editor\n"
                            "OpenButton.C=&Open|0\n"
                            "OpenButton.H=``Open a file|0\n"
                            "InfoLabel.C=One~~Two\n"
                            "EmptyLabel.C=\n"
                            "[English.Main.ResStrings]\n"
                            "1=File not found\n"
                            "confirmexit=Quit?|Changes are lost.\n"
                            "[German.Main]\n"
                            "Main.C=Editor\n"
                            "OpenButton.C=Ö&ffnen|204\n"
                            "InfoLabel.C=\n"
                            "[German.Main.ResStrings]\n"
                            "1=Datei fehlt\n"
                            "[English.Other]\n"
                            "Other.C=Other\n";

// Each test gets its own directory with a language file holding Fixture; a test that needs other
// content writes over Path. Since Catalog opens the file anew, changes made through a TIniFile
// show up only after its UpdateFile.
class ExchangeTest : public testing::Test {
protected:
    ExchangeTest() { WriteFile(Path, Fixture); }

    // English is the source language throughout. An empty list of forms means all the forms the
    // source language has.
    exchange::TCatalog Catalog(const std::string& language, const std::vector<std::string>& forms = {})
    {
        // The TIniFile is a temporary that is gone when this returns, while the tests go on using
        // the catalog, so the catalog has to hold its texts itself.
        return exchange::ReadCatalog(vcl::TIniFile(Path), "English", language, forms);
    }

    TTempDir Dir;
    // Built from Dir, so it has to stay below it; both are ready before the constructor writes the
    // file.
    std::string Path = Dir.File("lang.ini");
};

TEST(ExchangeTextTest, StoredValuesDecodeAsTheComponentShowsThemAndEncodeBack)
{
    struct TCase {
        TUnitKind Kind;
        std::string Value;
        std::string Text;
        std::string Tail;
    };
    // In entries, backquotes at either end stand for spaces, "~~" for a line break, and a last "|"
    // followed by nothing but digits and blanks begins the charset tail. "Filter|*.txt|204" thus
    // splits into "Filter|*.txt" and "|204", while "Open|Opens a file|" has the bare "|" as tail.
    // Resource strings follow other rules: "|" is the line break, there is no tail, and "~~",
    // backquotes and outer spaces are plain text.
    const TCase cases[] = {
        { TUnitKind::Entry, "``Open a file|0", "  Open a file", "|0" },
        { TUnitKind::Entry, "One~~Two| 204 ", "One\nTwo", "| 204 " },
        { TUnitKind::Entry, "```", "   ", "" },
        { TUnitKind::Entry, "a `b` c", "a `b` c", "" },
        { TUnitKind::Entry, "Open|Opens a file|", "Open|Opens a file", "|" },
        { TUnitKind::Entry, "Filter|*.txt|204", "Filter|*.txt", "|204" },
        { TUnitKind::FormCaption, "``Editor", "  Editor", "" },
        { TUnitKind::ResString, "Quit?|Changes are lost.", "Quit?\nChanges are lost.", "" },
        { TUnitKind::ResString, "  edge  ", "  edge  ", "" },
        { TUnitKind::ResString, "100% ~~ `x`", "100% ~~ `x`", "" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Value);
        const exchange::TStoredText stored = exchange::DecodeStoredText(c.Value, c.Kind);
        EXPECT_EQ(stored.Text, c.Text);
        EXPECT_EQ(stored.CharsetTail, c.Tail);
        // Encoding the text with its tail must give the stored value back unchanged, blanks in "|
        // 204 " included; otherwise an import would alter entries whose text nobody touched. The
        // last argument only names the entry in an error.
        EXPECT_EQ(exchange::EncodeStoredText(c.Text, c.Kind, c.Tail, "K"), c.Value);
    }
}

TEST(ExchangeTextTest, TextsTheFileCannotCarryAreRefusedWithTheReason)
{
    struct TCase {
        TUnitKind Kind;
        std::string Text;
        std::string Reason;
    };
    // These texts would come back different after being stored. "a~\nb" shows why a single "~"
    // matters: the line break is written as "~~", giving "a~~~b", and read from the left that is
    // "a", a line break and "~b". The text with a NUL byte is given with its length, since a plain
    // literal would end at that byte.
    const TCase cases[] = {
        { TUnitKind::Entry, "a~~b",
            "it holds \"~~\" (or \"~\" before a line break), which reads back as a line break" },
        { TUnitKind::Entry, "a~\nb",
            "it holds \"~~\" (or \"~\" before a line break), which reads back as a line break" },
        { TUnitKind::Entry, "`quoted`", "it begins or ends with a backquote, which reads back as a space" },
        { TUnitKind::Entry, "a\rb", "it holds a CR or LF that is not part of a CR LF line break" },
        { TUnitKind::Entry, std::string("a\0b", 3), "it holds a NUL byte" },
        { TUnitKind::FormCaption, "One\nTwo",
            "it holds a line break, which the form's caption entry cannot store" },
        { TUnitKind::ResString, "either|or",
            "it holds \"|\", which a resource string reads as a line break" },
        { TUnitKind::ResString, "a\rb", "it holds a CR that is not part of a line break" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        // The context passed as the fourth argument heads the message, so a translator can find
        // the entry.
        EXPECT_EQ(RaisedMessage<exchange::EExchangeError>(
                      [&] { exchange::EncodeStoredText(c.Text, c.Kind, "", "Main.X.C"); }),
            "Main.X.C: the language file cannot carry this text: " + c.Reason);
    }
}

TEST_F(ExchangeTest, UnitsFollowTheSourceLanguageInFileOrderWithTheLanguagesTexts)
{
    // The units come from the English sections, in file order, and German only supplies texts for
    // them. Contexts are the form followed by the key, with ResStrings in between for resource
    // strings.
    const exchange::TCatalog catalog = Catalog("German");
    EXPECT_TRUE(catalog.LanguageExists);
    EXPECT_EQ(catalog.Forms, (std::vector<std::string> { "Main", "Other" }));
    std::vector<std::string> contexts;
    for (const exchange::TUnit& unit : catalog.Units)
        contexts.push_back(unit.Context);
    // EmptyLabel.C has no source text: nothing to translate.
    EXPECT_EQ(contexts,
        (std::vector<std::string> { "Main.Main.C", "Main.OpenButton.C", "Main.OpenButton.H",
            "Main.InfoLabel.C", "Main.ResStrings.1", "Main.ResStrings.confirmexit", "Other.Other.C" }));
    const exchange::TUnit& open = catalog.Units[1];
    // The stored value "Ö&ffnen|204" is split: translators see the text without the tail, and the
    // tail is kept aside for writing it back.
    EXPECT_EQ(open.Translation, "Ö&ffnen");
    EXPECT_EQ(open.CharsetTail, "|204");
    EXPECT_EQ(open.Section, "German.Main");
    EXPECT_EQ(catalog.Units[0].Kind, TUnitKind::FormCaption);
    EXPECT_EQ(catalog.Units[3].Source, "One\nTwo");
    // InfoLabel.C stands in the German section without a text and gives an empty string, while
    // OpenButton.H has no German entry and gives no value. Code that uses Translation has to keep
    // the two apart.
    EXPECT_EQ(catalog.Units[3].Translation, "");
    EXPECT_EQ(catalog.Units[2].Translation, std::nullopt);
    EXPECT_EQ(catalog.Units[5].Source, "Quit?\nChanges are lost.");
    // German has no entry for confirmexit, yet the unit already names the section where its
    // translation belongs, so an import knows where to write it.
    EXPECT_EQ(catalog.Units[5].Section, "German.Main.ResStrings");

    // Forms are picked without regard to case, so "other" finds Other. A language with no section
    // is no error: the units come without translations and serve as an empty template.
    const exchange::TCatalog template_ = Catalog("French", { "other" });
    EXPECT_FALSE(template_.LanguageExists);
    ASSERT_EQ(template_.Units.size(), 1u);
    EXPECT_EQ(template_.Units[0].Translation, std::nullopt);
}

TEST_F(ExchangeTest, ALargeTranslatedSectionGivesEachUnitItsFirstEntryAndWhereItStands)
{
    // More entries the source lacks than a section is kept whole for,
    // before and after the translations, the second time as repeats.
    std::string others;
    // Writing this block before and after the real entries gives the section 20004 entries, of
    // which four concern the source's keys.
    for (int i = 0; i < 10000; ++i)
        others += "Other" + std::to_string(i) + ".C=text " + std::to_string(i) + "\n";
    WriteFile(Path,
        "[English.Main]\nMain.C=Editor\nOpenButton.C=&Open\nOpenButton.H=Opens a file\nInfoLabel.C=Info\n"
        "[German.Main]\n"
            + others + "openbutton.c=Ö&ffnen\nInfoLabel.C=\nOpenButton.C=Later\n" + others
            + "Main.C=Editor\n");
    // Entry is the position of the translation among the entries of its section, counted from 0,
    // repeated and foreign keys included.
    struct TExpected {
        std::string Context;
        std::optional<std::string> Translation;
        std::optional<std::size_t> Entry;
    };
    // The first block takes positions 0 to 9999, so openbutton.c stands at 10000 and InfoLabel.C
    // at 10001. OpenButton.C=Later is 10002, the second block runs to 20002, and Main.C follows at
    // 20003. Keys match without regard to case and the first entry wins, so "Later" is never used.
    const TExpected expected[] = {
        { "Main.Main.C", "Editor", 20003 },
        { "Main.OpenButton.C", "Ö&ffnen", 10000 },
        { "Main.OpenButton.H", std::nullopt, std::nullopt },
        { "Main.InfoLabel.C", "", 10001 },
    };
    const exchange::TCatalog catalog = Catalog("German");
    // Stops the test on a different number of units, since the loop below indexes both lists
    // together.
    ASSERT_EQ(catalog.Units.size(), std::size(expected));
    for (std::size_t i = 0; i < catalog.Units.size(); ++i) {
        SCOPED_TRACE(expected[i].Context);
        EXPECT_EQ(catalog.Units[i].Context, expected[i].Context);
        EXPECT_EQ(catalog.Units[i].Translation, expected[i].Translation);
        EXPECT_EQ(catalog.Units[i].TranslationEntry, expected[i].Entry);
    }
}

TEST_F(ExchangeTest, ACatalogIsRefusedForAMissingSourceOrFormAndForContextsThatCollide)
{
    // A missing source language is refused, unlike a missing target language, because without
    // source sections there are no units at all.
    EXPECT_EQ(RaisedMessage([&] { exchange::ReadCatalog(vcl::TIniFile(Path), "Klingon", "German", {}); }),
        "the language file has no section of the source language Klingon");
    EXPECT_EQ(RaisedMessage([&] {
        Catalog("German", { "Main", "Missing" });
    }),
        "the language file has no form Missing in the language English");
    // A component called ResStrings with the key ResStrings.c and a resource string C of the same
    // form both lead to the context F.ResStrings.C. Contexts are compared without regard to case,
    // so a translated text could not be assigned to one of them.
    WriteFile(Path, "[English.F]\nResStrings.c=Caption\n[English.F.ResStrings]\nC=Text\n");
    EXPECT_EQ(RaisedMessage([&] { Catalog("German"); }),
        "form F: the entry ResStrings.c and the resource string C would both be named F.ResStrings.C; rename "
        "the component");
}

exchange::TExchangeFile Translated(std::vector<exchange::TTranslatedUnit> units)
{
    return { "de.po", "German", "English", std::move(units) };
}

TEST_F(ExchangeTest, AnImportPlansOnlyChangedTextsKeepingTheCharsetAndRecordingTheSource)
{
    const exchange::TCatalog catalog = Catalog("German");
    // The six units take different ways through the plan. The first two repeat what the file
    // holds, OpenButton.H is new, the fourth has no text, InfoLabel.C is fuzzy, and confirmexit is
    // new but was made from a shorter source text.
    const exchange::TImportPlan plan = exchange::PlanImport(catalog,
        Translated({
            { "Main.Main.C", "Editor", "Editor", false, "", 0 },
            { "Main.OpenButton.C", "&Open", "Ö&ffnen", false, "", 0 },
            { "Main.OpenButton.H", "  Open a file", "  Eine Datei öffnen", false, "", 0 },
            { "main.openbutton.c", "&Open", "", false, "", 0 },
            { "Main.InfoLabel.C", "One\nTwo", "Eins\nZwei", true, "fuzzy", 0 },
            { "Main.ResStrings.confirmexit", "Quit?", "Beenden?\nÄnderungen gehen verloren.", false, "", 0 },
        }));
    const std::string record(exchange::SourceRecordSection);
    // Two texts are imported, and each needs two writes: the entry itself and then the record of
    // the source text it was made from.
    ASSERT_EQ(plan.Writes.size(), 4u);
    EXPECT_EQ(plan.Writes[0].Section, "German.Main");
    EXPECT_EQ(plan.Writes[0].Key, "OpenButton.H");
    // The two leading spaces are stored as backquotes. The English entry ends in "|0", but the
    // German value gets no tail, because there was no German entry to keep one from.
    EXPECT_EQ(plan.Writes[0].Value, "``Eine Datei öffnen");
    EXPECT_EQ(plan.Writes[1].Section, record);
    EXPECT_EQ(plan.Writes[1].Key, "German.Main.OpenButton.H");
    // The record is keyed by section and key, and holds a fingerprint of the source text followed
    // by the name of the source language, so that a later change of the English text can be
    // noticed.
    EXPECT_EQ(plan.Writes[1].Value, exchange::SourceFingerprint("  Open a file") + " English");
    EXPECT_EQ(plan.Writes[2].Value, "Beenden?|Änderungen gehen verloren.");
    // The fingerprint is made from the source text in the translated file, "Quit?", and not from
    // the current one. That is how the translation can be recognised as made for an older text.
    EXPECT_EQ(plan.Writes[3].Value, exchange::SourceFingerprint("Quit?") + " English");
    EXPECT_EQ(
        plan.Imported, (std::vector<std::string> { "Main.OpenButton.H", "Main.ResStrings.confirmexit" }));
    // Made from "Quit?", not the file's two-line text: stale at once.
    EXPECT_EQ(plan.FromOlderSource, (std::vector<std::string> { "Main.ResStrings.confirmexit" }));
    EXPECT_EQ(plan.Unchanged, 2u);
    // An empty text is reported and does not erase the existing "Ö&ffnen". The report uses the
    // catalog's spelling, although the file wrote the context in small letters.
    EXPECT_EQ(plan.Empty, (std::vector<std::string> { "Main.OpenButton.C" }));
    EXPECT_EQ(plan.NeedsReview, (std::vector<std::string> { "Main.InfoLabel.C (fuzzy)" }));

    // A changed text for an entry that ends in "|204" keeps that tail, though the translated file
    // says nothing of it.
    const std::string charsetKept = exchange::PlanImport(
        catalog, Translated({ { "Main.OpenButton.C", "&Open", "Ö&ffnen!", false, "", 0 } }))
                                        .Writes[0]
                                        .Value;
    EXPECT_EQ(charsetKept, "Ö&ffnen!|204");
}

TEST_F(ExchangeTest, AnImportIsRefusedWholeNamingEveryUnknownKeyAndUncarriedText)
{
    const exchange::TCatalog catalog = Catalog("German");
    EXPECT_EQ(RaisedMessage<exchange::EExchangeError>([&] {
        exchange::PlanImport(catalog,
            Translated({
                { "Main.OpenButton.H", "  Open a file", "Öffnen", false, "", 0 },
                { "Main.OpenButon.C", "&Open", "Öffnen", false, "", 12 },
                { "Main.InfoLabel.C", "One\nTwo", "Eins~~Zwei", false, "", 0 },
            }));
    }),
        "nothing imported from de.po:\n"
        "de.po:12: Main.OpenButon.C: the language file has no such key in the source language English; did "
        "you "
        "mean Main.OpenButton.C?\n"
        "de.po: Main.InfoLabel.C: the language file cannot carry this text: it holds \"~~\" (or \"~\" before "
        "a line "
        "break), which reads back as a line break");
}

TEST(ExchangeImportLanguageTest, TheLanguageComesFromTheFileOrTheOptionAndMustAgree)
{
    struct TCase {
        std::string FileLanguage;
        std::string SourceLanguage;
        std::optional<std::string> Given;
        std::string Expected; // the language, or the error
    };
    // When file and option both name a language they have to agree apart from case, and the
    // option's spelling is the one returned: "German" in the file with "german" given yields
    // "german". A file without a source language is refused even though its own language is known.
    const TCase cases[] = {
        { "German", "English", std::nullopt, "German" },
        { "German", "English", "german", "german" },
        { "", "English", "German", "German" },
        { "German", "English", "French", "de.po: the file holds the language German, not French" },
        { "", "English", std::nullopt, "de.po: the file does not name its language; give --language" },
        { "German", "", std::nullopt,
            "de.po: the file does not name its source language (PO header X-Source-Language, XLIFF "
            "source-language)" },
    };
    for (const TCase& c : cases) {
        const exchange::TExchangeFile file { "de.po", c.FileLanguage, c.SourceLanguage, {} };
        // Takes either the language or the text of the error, so one comparison serves both kinds
        // of case.
        std::string result;
        try {
            result = exchange::ImportLanguage(file, c.Given);
        } catch (const exchange::EExchangeError& e) {
            result = e.what();
        }
        EXPECT_EQ(result, c.Expected);
    }
}

// Units are counted one at a time, and Take then gives one status per form in the order of the
// names passed, so index 0 is Main and index 1 is Other.
std::vector<exchange::TFormStatus> CountStatus(const exchange::TCatalog& catalog)
{
    exchange::TStatusCounter counter(true);
    for (const exchange::TUnit& unit : catalog.Units)
        counter.Count(unit);
    return counter.Take(catalog.Forms);
}

TEST_F(ExchangeTest, StatusCountsAgainstTheSourceAndStaleTranslationsUntilConfirmed)
{
    {
        // The writes reach the disk with UpdateFile at the end of the block, which has to come
        // before Catalog opens the file again below.
        vcl::TIniFile ini(Path);
        exchange::ApplyImport(ini,
            exchange::PlanImport(Catalog("German"),
                Translated({ { "Main.OpenButton.H", "  Open a file", "Öffnen", false, "", 0 } })));
        // A source text changed after its translation was made.
        ini.WriteString(std::string(exchange::SourceRecordSection), "German.Main.OpenButton.C",
            exchange::SourceFingerprint("Open") + " English");
        ini.UpdateFile();
    }
    const exchange::TCatalog catalog = Catalog("German");
    const std::vector<exchange::TFormStatus> status = CountStatus(catalog);
    ASSERT_EQ(status.size(), 2u);
    const exchange::TFormStatus& main = status[0];
    // The six units of Main divide into 3 translated, 2 untranslated and 1 stale; the identical
    // one is counted among the translated as well.
    EXPECT_EQ(main.Units, 6u);
    EXPECT_EQ(main.Translated, 3u); // Main.C (identical), OpenButton.H, ResStrings.1
    EXPECT_EQ(main.Identical, 1u);
    EXPECT_EQ(main.Untranslated, 2u); // InfoLabel.C (empty), confirmexit (missing)
    EXPECT_EQ(main.Stale, 1u); // OpenButton.C
    // A text identical to its source does not count as done. Of the 3 translated units, Main.C is
    // identical to the English text, which leaves 2 of 6, or 33 percent rounded down.
    EXPECT_EQ(main.DonePercent(), 33u);
    // Open holds the units that still want attention, in file order: the identical Main.C, the
    // stale OpenButton.C and the two untranslated ones.
    ASSERT_EQ(main.Open.size(), 4u);
    EXPECT_EQ(main.Open[1].Context, "Main.OpenButton.C");
    // The record was made from "Open" while the English text now reads "&Open", so the
    // fingerprints differ.
    EXPECT_EQ(main.Open[1].State, exchange::TUnitState::Stale);
    // German has no section for the form Other, whose single unit therefore counts as
    // untranslated.
    EXPECT_EQ(status[1].Untranslated, 1u);

    // Taken as it stands, not fuzzy any more: the record is renewed.
    const exchange::TImportPlan confirm = exchange::PlanImport(
        catalog, Translated({ { "Main.OpenButton.C", "&Open", "Ö&ffnen", false, "", 0 } }));
    // The text is the one already stored, so the translation itself does not change. Because its
    // record was stale it is listed as confirmed, where the same unit without such a record counts
    // as unchanged.
    EXPECT_EQ(confirm.Confirmed, (std::vector<std::string> { "Main.OpenButton.C" }));
    {
        vcl::TIniFile ini(Path);
        exchange::ApplyImport(ini, confirm);
        ini.UpdateFile();
    }
    EXPECT_EQ(CountStatus(Catalog("German"))[0].Stale, 0u);
    // A record made against another source language says nothing of this one.
    EXPECT_FALSE(exchange::ReadCatalog(vcl::TIniFile(Path), "German", "English", {}).Units[0].Stale);
}

TEST_F(ExchangeTest, AFormsUnitsAreReadOnceAndEachLanguageGetsItsTextsOfThemFromItsOwnSections)
{
    // Dutch has an entry whose English text is empty and one English does not know, and Polish an
    // unknown number, so neither translates a unit. Czech repeats a key in two spellings, where
    // the first counts, and leaves another empty. Slovak has one empty text and one key in small
    // letters.
    WriteFile(Path,
        Fixture
            + "[Dutch.Main]\nEmptyLabel.C=Leeg\nOther.C=Ander\n[Polish.Main.ResStrings]\n9=x\n"
              "[Czech.Main.ResStrings]\nConfirmExit=Konec?\nconfirmexit=Ignored\n1=\n"
              "[Slovak.Main]\nOpenButton.H=\nmain.c=Editor\n");
    {
        // A source text changed after the German translation was made.
        vcl::TIniFile ini(Path);
        ini.WriteString(std::string(exchange::SourceRecordSection), "German.Main.OpenButton.C",
            exchange::SourceFingerprint("Open") + " English");
        ini.UpdateFile();
    }
    const vcl::TIniFile ini(Path);
    const exchange::TCatalogSource source(ini, "English", {}, "English");
    std::vector<std::string> contexts;
    // The units of form 0, Main, are handed to the callback one by one. What FormUnits returns is
    // then passed to the calls for each language, so the source sections need not be read again
    // for them.
    const exchange::TFormUnits units
        = source.FormUnits(0, [&](exchange::TUnit&& unit) { contexts.push_back(unit.Context); });
    EXPECT_EQ(units.Count, 6u);
    EXPECT_TRUE(units.Held);
    EXPECT_EQ(contexts,
        (std::vector<std::string> { "Main.Main.C", "Main.OpenButton.C", "Main.OpenButton.H",
            "Main.InfoLabel.C", "Main.ResStrings.1", "Main.ResStrings.confirmexit" }));
    // What the catalog gives each unit the language has an entry for.
    using TText = std::tuple<std::string, std::optional<std::string>, bool, std::string>;
    // Reduces a unit to what both ways of reading must agree on: context, text, staleness and the
    // section it came from. A tuple can also be sorted and compared directly.
    auto text = [](const exchange::TUnit& unit) {
        return TText { unit.Context, unit.Translation, unit.Stale, unit.Section };
    };
    // Slovak has units' keys, though one with no text: the catalog tells.
    const std::pair<const char*, bool> cases[] = { { "German", true }, { "Czech", true }, { "Slovak", true },
        { "Dutch", false }, { "Polish", false }, { "French", false } };
    for (const auto& [language, mayTranslate] : cases) {
        SCOPED_TRACE(language);
        // The answer comes before any unit is visited, so a caller can pass over a language that
        // has nothing for this form. For these languages it agrees with whether units follow, as
        // the last check of the loop demands.
        EXPECT_EQ(source.MayTranslate(language, 0, units), mayTranslate);
        std::vector<TText> expected;
        // The ordinary catalog serves as the reference. It lists the units of both forms,
        // translated or not, so it is cut down to those of Main that have an entry, empty ones
        // included.
        for (const exchange::TUnit& unit : Catalog(language).Units)
            if (unit.Form == "Main" && unit.Translation)
                expected.push_back(text(unit));
        std::vector<TText> given;
        source.VisitTranslatedUnits(
            language, 0, units, [&](exchange::TUnit&& unit) { given.push_back(text(unit)); });
        // Both lists are sorted first, so the order in which VisitTranslatedUnits hands over the
        // units is not part of what is checked.
        std::sort(expected.begin(), expected.end());
        std::sort(given.begin(), given.end());
        EXPECT_EQ(given, expected);
        EXPECT_EQ(given.empty(), !mayTranslate);
    }
}

TEST(ExchangePoTest, WhatTheLibraryOrTheLanguageFileRefusesIsNamedAtItsPlace)
{
    const std::string header = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
    struct TCase {
        std::string Name;
        std::string Text;
        std::string Error;
    };
    const TCase cases[] = {
        { "unterminated", header + "msgctxt \"a\"\nmsgid \"x\"\nmsgstr \"y\n",
            "IN.po:7: end-of-line within string" },
        { "charset", "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=ISO-8859-1\\n\"\n",
            "IN.po: the charset is ISO-8859-1; PO files are read in UTF-8 only" },
        { "no context", header + "msgid \"x\"\nmsgstr \"y\"\n",
            "IN.po: the message \"x\" has no msgctxt, which names its key in the language file" },
        { "empty context", header + "msgctxt \"\"\nmsgid \"x\"\nmsgstr \"y\"\n",
            "IN.po: the message \"x\" has no msgctxt, which names its key in the language file" },
        { "plural", header + "msgctxt \"a\"\nmsgid \"x\"\nmsgid_plural \"xs\"\nmsgstr[0] \"y\"\n",
            "IN.po: a: a message with plural forms; the language file holds one text per key" },
        { "not UTF-8", header + "msgctxt \"a\"\nmsgid \"x\"\nmsgstr \"\xff\"\n",
            "IN.po:6: invalid multibyte sequence" },
        // Without a charset the library takes the bytes as they are.
        { "not UTF-8, no charset", "msgctxt \"a\"\nmsgid \"x\"\nmsgstr \"\xff\"\n",
            "IN.po: a: the text is not UTF-8, which PO and XLIFF files hold" },
    };
    TTempDir dir;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The file is in.po and the name passed for messages is IN.po, so the expected texts show
        // that errors use the given name and not the path.
        WriteFile(dir.File("in.po"), c.Text);
        EXPECT_EQ(
            RaisedMessage<exchange::EExchangeError>([&] { exchange::ReadPo(dir.File("in.po"), "IN.po"); }),
            c.Error);
    }
    EXPECT_EQ(
        RaisedMessage<exchange::EExchangeError>([&] { exchange::ReadPo(dir.File("none.po"), "IN.po"); }),
        "IN.po: cannot read the PO file: No such file or directory");
}

TEST(ExchangePoTest, FuzzyAndObsoleteMessagesAreReadForWhatTheyAre)
{
    TTempDir dir;
    // Holds a header, a fuzzy message, a finished one and an obsolete one marked with "#~".
    WriteFile(dir.File("in.po"),
        "msgid \"\"\nmsgstr \"Language: German\\nX-Source-Language: English\\n\"\n\n"
        "#, fuzzy\nmsgctxt \"F.A.C\"\nmsgid \"A\"\nmsgstr \"Ä\"\n\n"
        "msgctxt \"F.B.C\"\nmsgid \"B\"\nmsgstr \"  B\\n\\\"b\\\"\"\n\n"
        "#~ msgctxt \"F.Old.C\"\n#~ msgid \"Old\"\n#~ msgstr \"Alt\"\n");
    const exchange::TExchangeFile file = exchange::ReadPo(dir.File("in.po"), "in.po");
    // Both languages come from header fields: Language for the translation and X-Source-Language
    // for the texts it was made from.
    EXPECT_EQ(file.Language, "German");
    EXPECT_EQ(file.SourceLanguage, "English");
    // Neither the header message nor the obsolete one becomes a unit, so two of the four messages
    // are left.
    ASSERT_EQ(file.Units.size(), 2u);
    EXPECT_TRUE(file.Units[0].NeedsReview);
    EXPECT_FALSE(file.Units[1].NeedsReview);
    // The escapes in the file are resolved into a line break and quotation marks, and the leading
    // spaces are kept.
    EXPECT_EQ(file.Units[1].Translation, "  B\n\"b\"");
}

TEST(ExchangeXliffTest, StatesDecideWhatIsImportedAndEveryRefusalHasItsLine)
{
    const std::string head
        = "<?xml version=\"1.0\"?>\n<xliff version=\"1.2\">\n"
          "<file original=\"F\" source-language=\"English\" target-language=\"German\"><body>\n";
    const exchange::TExchangeFile file = exchange::ReadXliff(head
            + "<group><trans-unit id=\"F.A.C\"><source>A</source><target "
              "state=\"final\">Ä</target></trans-unit></group>\n"
              "<trans-unit id=\"F.B.C\"><source>B</source><target "
              "state=\"needs-review-translation\">Bb</target>"
              "</trans-unit>\n"
              "<trans-unit id=\"F.C.C\"><source>  C\n&amp;</source><target>   </target></trans-unit>\n"
              "<trans-unit id=\"F.D.C\"><source>D</source></trans-unit>\n"
              "</body></file></xliff>\n",
        "in.xlf");
    EXPECT_EQ(file.Language, "German");
    EXPECT_EQ(file.SourceLanguage, "English");
    // The unit inside <group> is found like those directly under <body>, and the one without a
    // target is kept as well.
    ASSERT_EQ(file.Units.size(), 4u);
    EXPECT_FALSE(file.Units[0].NeedsReview);
    EXPECT_TRUE(file.Units[1].NeedsReview);
    EXPECT_EQ(file.Units[1].ReviewState, "needs-review-translation");
    // White space belongs to the text: leading spaces, the line break and a target made of nothing
    // but spaces have to survive the parser, which also resolves "&amp;".
    EXPECT_EQ(file.Units[2].Source, "  C\n&");
    EXPECT_EQ(file.Units[2].Translation, "   ");
    // A unit without <target> reads as an empty translation and is no error.
    EXPECT_EQ(file.Units[3].Translation, "");

    struct TCase {
        std::string Name;
        std::string Text;
        std::string Error;
    };
    const TCase cases[] = {
        { "not well-formed", head + "<trans-unit id=\"F.A.C\">\n<source>A</target>",
            "in.xlf:5: not well-formed XML: Start-end tags mismatch" },
        { "root", "<?xml version=\"1.0\"?>\n<tmx/>", "in.xlf:2: the root element is <tmx>, not <xliff>" },
        { "version", "<xliff version=\"2.0\"/>", "in.xlf:1: XLIFF version \"2.0\"; version 1.2 is read" },
        { "no id", head + "<trans-unit><source>A</source></trans-unit></body></file></xliff>",
            "in.xlf:4: a <trans-unit> without id, which names its key in the language file" },
        { "duplicate",
            head
                + "<trans-unit id=\"a\"><source>A</source></trans-unit>\n"
                  "<trans-unit id=\"A\"><source>A</source></trans-unit></body></file></xliff>",
            "in.xlf:5: a second <trans-unit> with id A" },
        { "markup",
            head
                + "<trans-unit id=\"a\"><source>A</source>\n<target>x<g id=\"1\">y</g></target>"
                  "</trans-unit></body></file></xliff>",
            "in.xlf:5: a: <g> inside <target>; the language file holds plain text only" },
        { "languages",
            head + "</body></file><file original=\"G\" target-language=\"French\"><body/></file></xliff>",
            "in.xlf:4: target-language \"French\" differs from \"German\" of an earlier <file>" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(
            RaisedMessage<exchange::EExchangeError>([&] { exchange::ReadXliff(c.Text, "in.xlf"); }), c.Error);
    }
}

// Written a unit at a time, the file is the document pugixml prints whole:
// a form without units has an empty body, what XML escapes is escaped, and
// a unit's texts are checked before any of it is written.
TEST(ExchangeXliffTest, AFileWrittenUnitByUnitIsTheWholeDocument)
{
    exchange::TCatalog catalog;
    catalog.SourceLanguage = "English";
    // Holds characters that XML reserves. In the attribute "<", the quotation mark and "&" are
    // escaped while ">" stays as it is; in the text of <source> below, ">" is escaped too.
    catalog.Language = "Ger<\"&>";
    catalog.Forms = { "Empty", "Main" };
    exchange::TUnit unit;
    unit.Form = "Main";
    unit.Key = "Main.C";
    unit.Kind = exchange::TUnitKind::FormCaption;
    unit.Context = "Main.Main.C";
    unit.Source = "A & <b>";
    unit.Translation = "Zwei\nZeilen";
    catalog.Units = { unit };
    EXPECT_EQ(exchange::FormatXliff(catalog),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\">\n"
        "  <file original=\"Empty\" source-language=\"English\" target-language=\"Ger&lt;&quot;&amp;>\" "
        "datatype=\"plaintext\">\n"
        "    <body />\n"
        "  </file>\n"
        "  <file original=\"Main\" source-language=\"English\" target-language=\"Ger&lt;&quot;&amp;>\" "
        "datatype=\"plaintext\">\n"
        "    <body>\n"
        "      <trans-unit id=\"Main.Main.C\" xml:space=\"preserve\" approved=\"yes\">\n"
        "        <source>A &amp; &lt;b&gt;</source>\n"
        "        <target state=\"translated\">Zwei\nZeilen</target>\n"
        "        <note>Main: the form's caption</note>\n"
        "      </trans-unit>\n"
        "    </body>\n"
        "  </file>\n"
        "</xliff>\n");
    // With no forms either, the root element closes itself; the writer cannot simply print its
    // opening tag and leave the rest to the first form.
    catalog.Forms = {};
    catalog.Units = {};
    EXPECT_EQ(exchange::FormatXliff(catalog),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\" />\n");
    std::string written;
    // The writer passes its output to the callback in pieces, and they are gathered here to see
    // what was written before the error.
    exchange::TXliffWriter writer("English", "German", [&](std::string_view piece) { written += piece; });
    writer.StartForm("Main");
    unit.Source = std::string("a\x01b");
    EXPECT_EQ(RaisedMessage<exchange::EExchangeError>([&] { writer.Add(unit); }),
        "Main.Main.C: the text holds a control character, which XML cannot carry");
    // The context is the id in the unit's opening tag, so its absence shows that the text was
    // refused before the first piece of the unit went out. What StartForm wrote may already be
    // there.
    EXPECT_EQ(written.find("Main.Main.C"), std::string::npos);
}

} // namespace
