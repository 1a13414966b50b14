/*
 * Builds language files, form files and in-memory forms whose contents follow from indices alone:
 * a language, a form and a component number lead to the same names and texts wherever they are
 * used. KindOf turns a component number into a class, and the name, keys, properties and created
 * control follow from that. MakeText yields a component's text in two spellings, of which
 * WriteLangFile takes the stored one and WriteFormFile the shown one; both collect their output in
 * a single string and hand it to WriteAll. EmptyCapturedTexts finds components by the names
 * BuildForm gave them, so BuildForm has to run first.
 */
#include "BenchData.h"

#include <fstream>
#include <stdexcept>

#include "vcl/ComCtrls.h"
#include "vcl/StdCtrls.h"

namespace xktbench {

using namespace vcl;

namespace {

struct TLanguageInfo {
    const char* Name;
    int Charset;
};

// Twenty languages of a real application, each with the character set its
// captured entries carry.
constexpr TLanguageInfo LanguageTable[] = {
    { "English", ANSI_CHARSET },
    { "German", ANSI_CHARSET },
    { "French", ANSI_CHARSET },
    { "Spanish", ANSI_CHARSET },
    { "Italian", ANSI_CHARSET },
    { "Portuguese", ANSI_CHARSET },
    { "Dutch", ANSI_CHARSET },
    { "Swedish", ANSI_CHARSET },
    { "Danish", ANSI_CHARSET },
    { "Finnish", ANSI_CHARSET },
    { "Polish", EASTEUROPE_CHARSET },
    { "Czech", EASTEUROPE_CHARSET },
    { "Hungarian", EASTEUROPE_CHARSET },
    { "Russian", RUSSIAN_CHARSET },
    { "Ukrainian", RUSSIAN_CHARSET },
    { "Bulgarian", RUSSIAN_CHARSET },
    { "Serbian", RUSSIAN_CHARSET },
    { "Greek", GREEK_CHARSET },
    { "Turkish", TURKISH_CHARSET },
    { "Lithuanian", BALTIC_CHARSET },
};
constexpr int LanguageTableSize = static_cast<int>(std::size(LanguageTable));

// ClassNameOf and BuildForm each switch over these values, so a new kind needs a case in both,
// besides a place in KindCycle.
enum class TKind { Button, Label, Edit, CheckBox, RadioButton, GroupBox, Header };

// Component i's class, by its place in a run of ten; the tenth is a header control.
constexpr TKind KindCycle[10] = { TKind::Button, TKind::Label, TKind::Edit, TKind::CheckBox, TKind::Button,
    TKind::Label, TKind::Edit, TKind::RadioButton, TKind::GroupBox, TKind::Header };

TKind KindOf(int component)
{
    return KindCycle[component % 10];
}

const char* ClassNameOf(TKind kind)
{
    switch (kind) {
    case TKind::Button:
        return "TButton";
    case TKind::Label:
        return "TLabel";
    case TKind::Edit:
        return "TEdit";
    case TKind::CheckBox:
        return "TCheckBox";
    case TKind::RadioButton:
        return "TRadioButton";
    case TKind::GroupBox:
        return "TGroupBox";
    case TKind::Header:
        return "THeaderControl";
    }
    // Reached only by a value outside the enumeration. ComponentName drops the first character of
    // the result, which std::string::substr refuses with an exception on an empty string.
    return "";
}

int LanguageCharset(int language)
{
    return LanguageTable[language % LanguageTableSize].Charset;
}

// A text as the form shows it and as the language file stores it. The
// variants cover the value encodings: edge spaces stored as backquotes,
// a line break stored as "~~".
struct TText {
    std::string Shown;
    std::string Stored;
};

// The remainder of component + part picks the variant, so it is the same in every language: 1 pads
// the edges, 3 adds a second line, the other four leave the text plain. Component 1 has a padded
// caption (1 + 0) and a plain hint (1 + 1); component 3 has a two-line caption.
TText MakeText(int language, int component, int part, const std::string& what)
{
    std::string base = LanguageName(language) + " " + what + " " + ComponentName(component);
    switch ((component + part) % 6) {
    case 1:
        return { "  " + base + "  ", "``" + base + "``" };
    case 3:
        return { base + "\r\nline 2", base + "~~line 2" };
    default:
        return { base, base };
    }
}

// Caption or Text, whichever the class publishes, is the main text.
std::string MainTextName(TKind kind)
{
    return kind == TKind::Edit ? "text" : "caption";
}

TText MainText(int language, int component)
{
    return MakeText(language, component, 0, MainTextName(KindOf(component)));
}

TText HintText(int language, int component)
{
    return MakeText(language, component, 1, "hint");
}

// Five sections take five successive remainders. For component 9 they are 5, 0, 1, 2 and 3, which
// makes section 2 padded and section 4 two-line.
TText SectionText(int language, int component, int section)
{
    return MakeText(language, component, 2 + section, "section " + std::to_string(section));
}

std::string FormCaption(int language, int form)
{
    return LanguageName(language) + " window " + FormName(form);
}

// Even k give the numbers counting from 1, odd k give words: 0, 1, 2, 3 become 1, message1, 2,
// message3. ResStringNumbers and ResStringNames repeat this arithmetic and must change with it.
std::string ResStringName(int k)
{
    return k % 2 == 0 ? std::to_string(k / 2 + 1) : "message" + std::to_string(k);
}

std::string ResStringValue(int language, int k)
{
    std::string value = LanguageName(language) + " message " + std::to_string(k);
    if (k % 3 == 0)
        value += "|line 2";
    return value;
}

void WriteAll(const std::string& path, const std::string& bytes)
{
    // Binary mode keeps the CR LF pairs as they were built; text mode would turn each LF into CR
    // LF on Windows.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing before the test lets a failed final flush show up; failures to open or write also
    // stay recorded in the stream, so one test covers them together.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

void AppendEntry(
    std::string& out, const std::string& key, const std::string& stored, const std::string& suffix)
{
    out += key;
    out += '=';
    out += stored;
    out += suffix;
    out += LangFileLineBreak;
}

// A string in form-file syntax: quoted runs, '' for a quote, #13#10 for a line break.
std::string FormString(const std::string& text)
{
    std::string out;
    // Tells whether a quoted run is open. A line break closes it and the next ordinary character
    // opens a new one: a, CR, LF, b becomes 'a'#13#10'b'.
    bool quoted = false;
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            if (quoted)
                out += '\'';
            quoted = false;
            out += c == '\r' ? "#13" : "#10";
            continue;
        }
        if (!quoted)
            out += '\'';
        quoted = true;
        out += c == '\'' ? "''" : std::string(1, c);
    }
    if (quoted)
        out += '\'';
    // An empty text opened no run, so its pair of quotes is written here.
    return out.empty() ? "''" : out;
}

} // namespace

const std::vector<TBenchShape>& StandardShapes()
{
    // Only the component count changes, so each size has the same 400 sections (20 languages, 10
    // forms, two sections each), and it is the sections that get longer.
    static const std::vector<TBenchShape> shapes = {
        { "0.5MB", 20, 10, 20 },
        { "5MB", 20, 10, 200 },
        { "50MB", 20, 10, 2000 },
    };
    return shapes;
}

const TBenchShape* FindShape(const std::string& label)
{
    static const TBenchShape large { "500MB", 20, 10, 20000 };
    if (label == large.Label)
        return &large;
    for (const TBenchShape& shape : StandardShapes())
        if (shape.Label == label)
            return &shape;
    return nullptr;
}

// The number added on each further round of the table keeps section names distinct: language 20 is
// English2 and language 41 is German3.
std::string LanguageName(int language)
{
    std::string name = LanguageTable[language % LanguageTableSize].Name;
    if (language >= LanguageTableSize)
        name += std::to_string(language / LanguageTableSize + 1);
    return name;
}

std::string FormName(int form)
{
    return form < 10 ? "Form0" + std::to_string(form) : "Form" + std::to_string(form);
}

std::string ComponentName(int component)
{
    // The name the designer gives: the class name without its "T", and a number.
    return std::string(ClassNameOf(KindOf(component))).substr(1) + std::to_string(component);
}

bool IsHeaderControl(int component)
{
    return KindOf(component) == TKind::Header;
}

bool IsEmptiedInCapture(int component)
{
    return component % 4 == 1;
}

// The whole file is held in memory before it is written, so a shape needs at least as much memory
// as its file. The order is language, then form, and each form gives a section of component texts
// followed by one of resource strings.
std::size_t WriteLangFile(const std::string& path, const TBenchShape& shape)
{
    std::string out;
    for (int l = 0; l < shape.Languages; ++l) {
        // The header control's font keeps its own character set: applying
        // a language sets only the section texts, so that is what the
        // designer captured.
        const std::string suffix = "|" + std::to_string(LanguageCharset(l));
        const std::string headerSuffix = "|" + std::to_string(DEFAULT_CHARSET);
        for (int f = 0; f < shape.Forms; ++f) {
            const std::string form = FormName(f);
            out += "[" + LanguageName(l) + "." + form + "]" + LangFileLineBreak;
            AppendEntry(out, form + ".C", FormCaption(l, f), "");
            for (int i = 0; i < shape.Components; ++i) {
                const std::string name = ComponentName(i);
                if (IsHeaderControl(i)) {
                    for (int s = 0; s < HeaderSections; ++s)
                        AppendEntry(out, name + "." + std::to_string(s) + ".T", SectionText(l, i, s).Stored,
                            headerSuffix);
                    // A header control has no caption or hint entries; its sections, numbered from
                    // 0 as in HeaderControl9.0.T, are all it stores.
                    continue;
                }
                const char* mainKey = KindOf(i) == TKind::Edit ? ".T" : ".C";
                AppendEntry(out, name + mainKey, MainText(l, i).Stored, suffix);
                AppendEntry(out, name + ".H", HintText(l, i).Stored, suffix);
            }
            out += "[" + LanguageName(l) + "." + form + ".ResStrings]" + LangFileLineBreak;
            for (int k = 0; k < shape.ResStrings(); ++k)
                AppendEntry(out, ResStringName(k), ResStringValue(l, k), "");
        }
    }
    WriteAll(path, out);
    return out.size();
}

// Uses the same text functions as WriteLangFile, so it shows the texts that the language's section
// stores for this form. A header control gets no Font.Charset line, in keeping with the separate
// suffix its entries have in the language file.
std::size_t WriteFormFile(const std::string& path, const TBenchShape& shape, int form, int language)
{
    const std::string br = "\r\n";
    std::string out = "object " + FormName(form) + ": TForm" + br;
    out += "  Left = 0" + br + "  Top = 0" + br + "  Width = 800" + br + "  Height = 600" + br;
    out += "  Caption = " + FormString(FormCaption(language, form)) + br;
    out += "  Font.Charset = " + std::to_string(LanguageCharset(language)) + br;
    for (int i = 0; i < shape.Components; ++i) {
        const TKind kind = KindOf(i);
        out += "  object " + ComponentName(i) + ": " + ClassNameOf(kind) + br;
        out += "    Left = " + std::to_string(8 + 90 * (i % 8)) + br;
        out += "    Top = " + std::to_string(8 + 30 * (i / 8)) + br;
        out += "    Width = 75" + br + "    Height = 25" + br;
        if (kind == TKind::Header) {
            out += "    Sections = <" + br;
            for (int s = 0; s < HeaderSections; ++s) {
                out += "      item" + br;
                out += "        Text = " + FormString(SectionText(language, i, s).Shown) + br;
                out += "        Width = 120" + br;
                out += s + 1 < HeaderSections ? "      end" + br : "      end>" + br;
            }
        } else {
            const std::string property = kind == TKind::Edit ? "Text" : "Caption";
            out += "    " + property + " = " + FormString(MainText(language, i).Shown) + br;
            out += "    Hint = " + FormString(HintText(language, i).Shown) + br;
            out += "    Font.Charset = " + std::to_string(LanguageCharset(language)) + br;
            out += "    TabOrder = " + std::to_string(i) + br;
        }
        out += "  end" + br;
    }
    out += "  object XKTLang1: TXKTLang" + br;
    out += "    Languages.Strings = (";
    for (int l = 0; l < shape.Languages; ++l)
        out += br + "      " + FormString(LanguageName(l));
    out += ")" + br;
    out += "    LangFile = 'lang.ini'" + br;
    out += "    UseCharset = True" + br;
    out += "  end" + br;
    out += "end" + br;
    WriteAll(path, out);
    return out.size();
}

void BuildForm(TForm& form, const TBenchShape& shape, int formIndex)
{
    form.SetName(FormName(formIndex));
    for (int i = 0; i < shape.Components; ++i) {
        TComponent* c = nullptr;
        switch (KindOf(i)) {
        case TKind::Button:
            c = Create<TButton>(&form);
            break;
        case TKind::Label:
            c = Create<TLabel>(&form);
            break;
        case TKind::Edit:
            c = Create<TEdit>(&form);
            break;
        case TKind::CheckBox:
            c = Create<TCheckBox>(&form);
            break;
        case TKind::RadioButton:
            c = Create<TRadioButton>(&form);
            break;
        case TKind::GroupBox:
            c = Create<TGroupBox>(&form);
            break;
        case TKind::Header: {
            auto* header = Create<THeaderControl>(&form);
            for (int s = 0; s < HeaderSections; ++s)
                header->Sections()->Add();
            c = header;
            break;
        }
        }
        c->SetName(ComponentName(i));
    }
}

// `shape` must not have more components than the one the form was built with, because each
// component looked up is expected to be there. In a header control only section 0 is emptied.
void EmptyCapturedTexts(TForm& form, const TBenchShape& shape)
{
    for (int i = 0; i < shape.Components; ++i) {
        if (!IsEmptiedInCapture(i))
            continue;
        TComponent* c = form.FindComponent(ComponentName(i));
        if (auto* header = dynamic_cast<THeaderControl*>(c))
            header->Sections()->Items(0)->SetText("");
        else if (KindOf(i) == TKind::Edit)
            static_cast<TControl*>(c)->SetText("");
        else
            static_cast<TControl*>(c)->SetCaption("");
    }
}

// Follows the even k of ResStringName: 20 components make 10 resource strings, and the numbers are
// 1 to 5.
std::vector<int> ResStringNumbers(const TBenchShape& shape)
{
    std::vector<int> numbers;
    for (int k = 0; k < shape.ResStrings(); k += 2)
        numbers.push_back(k / 2 + 1);
    return numbers;
}

// Follows the odd k: the same 10 strings give Message1, Message3 up to Message9, with a capital
// where the file has message.
std::vector<std::string> ResStringNames(const TBenchShape& shape)
{
    std::vector<std::string> names;
    for (int k = 1; k < shape.ResStrings(); k += 2)
        names.push_back("Message" + std::to_string(k));
    return names;
}

} // namespace xktbench
