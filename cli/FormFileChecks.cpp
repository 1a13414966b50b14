#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "Checks.h"
#include "TextOut.h"
#include "component/XKTLang.h"
#include "langfile/LangFile.h"

namespace xktcli {

namespace {

// Where the lines of a form file start, to give a line's place.
class TFormFilePlaces {
public:
    explicit TFormFilePlaces(const std::string& text)
        : FText(text)
    {
        FStarts.push_back(0);
        for (std::size_t i = 0; i < text.size(); ++i)
            if (text[i] == '\n')
                FStarts.push_back(i + 1);
    }

    // The line's first character that is not blank; no place for line 0.
    TTextPlace PlaceOf(int line) const
    {
        if (line <= 0 || static_cast<std::size_t>(line) > FStarts.size())
            return {};
        const std::size_t start = FStarts[static_cast<std::size_t>(line) - 1];
        // A line break is not among the skipped characters, so the search cannot run on into the
        // next line. Two blanks before the first word give column 3; column 1 is the fallback when
        // only blanks remain up to the end of the text.
        const std::size_t first = FText.find_first_not_of(" \t", start);
        return { line, first == std::string::npos ? 1 : static_cast<int>(first - start) + 1 };
    }
    // The first line that is not blank: the root object's.
    TTextPlace RootPlace() const
    {
        for (std::size_t i = 0; i < FStarts.size(); ++i) {
            // The carriage return is skipped too, so that an empty line ending in CR LF counts as
            // blank.
            const std::size_t first = FText.find_first_not_of(" \t\r", FStarts[i]);
            if (first != std::string::npos && FText[first] != '\n')
                return PlaceOf(static_cast<int>(i) + 1);
        }
        return {};
    }

private:
    // A reference, so the text must outlive this object.
    const std::string& FText;
    std::vector<std::size_t> FStarts;
};

// Whether any language of the form has the key of each text: the form's
// entries walked once against an index of the texts' keys.
std::vector<bool> TextsAnyLanguageHas(const TFormOfFile& form, const std::vector<TCapturedText>& texts)
{
    // The index works with positions in `texts` and gets the key of a position through this.
    const auto keyAt = [&](std::size_t i) { return std::string_view(texts[i].Key); };
    TNameIndex index;
    std::vector<std::size_t> firstOf(texts.size()); // the first text of each one's key
    // Keys A, B, A give 0, 1, 0. An entry A then marks only had[0], and the last loop passes that
    // on to had[2].
    for (std::size_t i = 0; i < texts.size(); ++i)
        firstOf[i] = index.Add(texts[i].Key, i, keyAt);
    std::vector<bool> had(texts.size());
    for (std::size_t l = 0; l < form.LanguageCount(); ++l) {
        const TSectionEntries entries = form.Language(l).Entries;
        for (std::size_t e = 0; e < entries.size(); ++e)
            if (const std::optional<std::size_t> text = index.Find(entries.Key(e), keyAt))
                had[*text] = true;
    }
    // Can be done in place: the first text of a key refers to itself, so its flag is final before
    // a later duplicate copies it.
    for (std::size_t i = 0; i < texts.size(); ++i)
        had[i] = had[firstOf[i]];
    return had;
}

int LineOf(const std::optional<vcl::TFormValue>& value)
{
    // PlaceOf turns 0 into no place, so a value the file does not state needs no special case in
    // the callers.
    return value ? value->Line : 0;
}

// The form file, where it is searched for the lines of the texts.
struct TTextLinesOf {
    const vcl::TFormFile& File;
    bool Wanted;

    int Line(const vcl::TComponent& c, const std::string& property) const
    {
        // The file is searched only when lines are wanted; otherwise the line is 0.
        return Wanted ? LineOf(File.FileValue(c, property)) : 0;
    }
    int ItemLine(const vcl::TComponent& c, const std::string& collection, int item) const
    {
        return Wanted ? LineOf(File.FileItemValue(c, collection, item, "Text")) : 0;
    }
};

void AddItemTexts(const vcl::TComponent& c, const XKTLang::TTextItems& items, const std::string& owner,
    const TTextLinesOf& file, std::vector<TCapturedText>& texts)
{
    // The collection's property: "Sections" for a section, "Panels" for a panel.
    std::string collection = items.ItemName;
    // "section" becomes "Section", then "Sections". The cast to unsigned char is needed because
    // toupper is undefined for other negative values.
    collection[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(collection[0])));
    collection += "s";
    for (int j = 0; j < items.Items->Count(); ++j) {
        const std::string text = vcl::GetStrProp(*items.Items->Items(j), "Text");
        // An empty text is left out but still counts: for the texts A, empty, C of a component Bar
        // the keys are Bar.0.T and Bar.2.T. Renumbering would tie a key to the wrong item.
        if (!text.empty())
            texts.push_back({ c.Name() + "." + std::to_string(j) + ".T", text,
                "item " + std::to_string(j) + " of " + owner, file.ItemLine(c, collection, j) });
    }
}

void AddPropertyTexts(const vcl::TComponent& c, const std::string& owner, const TTextLinesOf& file,
    std::vector<TCapturedText>& texts)
{
    // The first letter, in upper case, ends the key: C, H or T, as in Button1.H for a hint.
    for (const char* property : { "caption", "hint", "text" }) {
        const vcl::TPropInfo* prop = vcl::GetPropInfo(c, property);
        if (!prop)
            continue;
        const std::string text = vcl::GetStrProp(c, *prop);
        // In a VCL menu the caption "-" draws a separator line, so it is not a text to translate.
        // A hint or text of "-" is still taken.
        if (text.empty() || (std::string_view(property) == "caption" && text == "-"))
            continue;
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(property[0])));
        texts.push_back({ c.Name() + "." + letter, text, "the " + std::string(property) + " of " + owner,
            file.Line(c, prop->Name) });
    }
}

std::vector<std::string> ResStringNamesOf(const XKTLang::TXKTLang& lang)
{
    std::vector<std::string> names;
    // Takes what stands before the first "=": Msg=a=b gives Msg. Lines without one are dropped, so
    // a position in the result need not be the position in the list.
    for (const std::string& line : *lang.ResStrings())
        if (const std::size_t eq = line.find('='); eq != std::string::npos)
            names.push_back(line.substr(0, eq));
    return names;
}

} // namespace

std::vector<TCapturedText> CapturedTexts(
    const vcl::TComponent& root, const TFormSession& session, bool withLines)
{
    std::vector<TCapturedText> texts;
    const TTextLinesOf file { session.File(), withLines };
    // Marked FormCaption, because WhyNotCarried judges a text by how it is stored. Unlike a
    // component's texts, it is added even when empty.
    if (const vcl::TPropInfo* caption = vcl::GetPropInfo(root, "caption"))
        texts.push_back({ root.Name() + ".C", vcl::GetStrProp(root, *caption), "the form's caption",
            file.Line(root, "Caption"), langfile::TStoredAs::FormCaption });
    for (int i = 0; i < root.ComponentCount(); ++i) {
        const vcl::TComponent& c = *root.Components(i);
        // A component without a name is never captured.
        if (!session.IsFromFile(c) || c.Name().empty())
            continue;
        const std::string owner = c.Name() + " (" + c.ClassName() + ")";
        // A component with text items gives only the items' texts; its caption, hint and text are
        // then not looked at.
        if (const XKTLang::TTextItems items = XKTLang::TextItemsOf(&c); items.Items)
            AddItemTexts(c, items, owner, file, texts);
        else
            AddPropertyTexts(c, owner, file, texts);
    }
    return texts;
}

// `form` is null when no language has a section for this form. That gives one problem at the root
// object instead of one for each text; the later checks run either way.
void CheckFormFile(const TFormOfFile* form, int file, const TFormSession& session, TReport& report)
{
    const vcl::TComponent& root = session.Form();
    const TFormFilePlaces places(session.File().Text());
    auto problem = [&](TTextPlace place, const std::string& text) {
        report.Add(file, session.FormFileName(), place, text);
    };
    const std::vector<TCapturedText> texts = CapturedTexts(root, session);
    if (!form)
        problem(places.RootPlace(), "no language has a section for form " + root.Name());
    else {
        const std::vector<bool> had = TextsAnyLanguageHas(*form, texts);
        for (std::size_t i = 0; i < texts.size(); ++i)
            if (!had[i])
                problem(places.PlaceOf(texts[i].Line),
                    "no language has " + Shown(texts[i].Key) + ", " + texts[i].What + ": "
                        + ShownQuoted(texts[i].Text));
    }
    // Independent of the check above, so one text can be reported both as missing and as
    // impossible to store. An empty reason means it can be stored.
    for (const TCapturedText& t : texts)
        if (const std::string_view why = langfile::WhyNotCarried(t.Text, t.StoredAs); !why.empty())
            problem(places.PlaceOf(t.Line),
                t.What + " cannot be stored in a language file, so a capture leaves it out: "
                    + std::string(why) + ": " + ShownQuoted(t.Text));
    if (const XKTLang::TXKTLang* lang = session.Lang()) {
        const TTextPlace listPlace
            = places.PlaceOf(LineOf(session.File().FileValue(*lang, "ResStrings.Strings")));
        const std::vector<std::string> names = ResStringNamesOf(*lang);
        // Each name gets the place of the whole list, as only the line of the property is looked
        // up. The views point into `names`, which therefore has to live through the call.
        CheckResStringNames({ names.size(), [&](std::size_t i) { return std::string_view(names[i]); },
                                [&](std::size_t) { return listPlace; } },
            file, session.FormFileName(), listPlace, report);
    }
}

} // namespace xktcli
