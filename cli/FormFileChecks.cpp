#include <algorithm>
#include <cctype>

#include "Checks.h"
#include "TextOut.h"
#include "component/XKTLang.h"

namespace xktcli {

namespace {

void AddItemTexts(const vcl::TComponent& c, const vcl::TCollection& items, const std::string& owner,
    std::vector<TCapturedText>& texts)
{
    for (int j = 0; j < items.Count(); ++j) {
        const std::string text = vcl::GetStrProp(*items.Items(j), "Text");
        if (!text.empty())
            texts.push_back({ c.Name() + "." + std::to_string(j) + ".T", text,
                "item " + std::to_string(j) + " of " + owner });
    }
}

void AddPropertyTexts(const vcl::TComponent& c, const std::string& owner, std::vector<TCapturedText>& texts)
{
    for (const char* property : { "caption", "hint", "text" }) {
        const vcl::TPropInfo* prop = vcl::GetPropInfo(c, property);
        if (!prop)
            continue;
        const std::string text = vcl::GetStrProp(c, *prop);
        if (text.empty() || (std::string_view(property) == "caption" && text == "-"))
            continue;
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(property[0])));
        texts.push_back({ c.Name() + "." + letter, text, "the " + std::string(property) + " of " + owner });
    }
}


std::vector<std::string> ResStringNamesOf(const XKTLang::TXKTLang& lang)
{
    std::vector<std::string> names;
    for (const std::string& line : *lang.ResStrings())
        if (const std::size_t eq = line.find('='); eq != std::string::npos)
            names.push_back(line.substr(0, eq));
    return names;
}

} // namespace

std::vector<TCapturedText> CapturedTexts(const vcl::TComponent& root, const TFormSession& session)
{
    std::vector<TCapturedText> texts;
    texts.push_back({ root.Name() + ".C", vcl::GetStrProp(root, "caption"), "the form's caption" });
    for (int i = 0; i < root.ComponentCount(); ++i) {
        const vcl::TComponent& c = *root.Components(i);
        if (!session.IsFromFile(c))
            continue;
        const std::string owner = c.Name() + " (" + c.ClassName() + ")";
        if (const vcl::TCollection* items = XKTLang::TextItemsOf(&c).Items)
            AddItemTexts(c, *items, owner, texts);
        else
            AddPropertyTexts(c, owner, texts);
    }
    return texts;
}

void CheckFormFile(const TFormOfFile* form, int file, const TFormSession& session, TReport& report)
{
    const vcl::TComponent& root = session.Form();
    auto problem = [&](const std::string& text) { report.Add(file, session.FormFileName(), {}, text); };
    const std::vector<TCapturedText> texts = CapturedTexts(root, session);
    if (!form)
        problem("no language has a section for form " + root.Name());
    else
        for (const TCapturedText& t : texts) {
            const bool anyHas = std::any_of(form->Languages.begin(), form->Languages.end(),
                [&](const TLanguageOfForm& l) { return l.Entries.Find(t.Key) != nullptr; });
            if (!anyHas)
                problem("no language has " + t.Key + ", " + t.What + ": " + QuotedText(t.Text));
        }
    for (const TCapturedText& t : texts)
        if (t.Key != root.Name() + ".C" && t.Text.find('|') != std::string::npos)
            problem(t.What
                + " holds \"|\", which the language file cannot carry (the rest is read as a charset): "
                + QuotedText(t.Text));
    if (const XKTLang::TXKTLang* lang = session.Lang())
        CheckResStringNames(
            ResStringNamesOf(*lang), file, session.FormFileName(), {},
            [](const std::string&) { return TTextPlace {}; }, report);
}

} // namespace xktcli
