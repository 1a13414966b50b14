#include "XKTLang.h"

#include "MissingComponents.h"
#include "langfile/LangFile.h"
#include "vcl/ComCtrls.h"
#include "vcl/Forms.h"
#include "vcl/ToolIntf.h"

namespace XKTLang {

using namespace vcl;
using namespace langfile;

const TTypeInfo& TypeInfoLanguage()
{
    static const TTypeInfo info { TTypeKind::tkLString, "TLanguage", {}, {}, nullptr };
    return info;
}

const TClassInfo& TXKTLang::StaticClass()
{
    static const TClassInfo info("TXKTLang", &TComponent::StaticClass(),
        {
            props::String<TXKTLang>("ActiveLanguage", &TXKTLang::FActiveLanguage,
                &TXKTLang::SetActiveLanguage, TypeInfoLanguage()),
            props::Object<TXKTLang, TStrings>("Languages", &TXKTLang::Languages, &TXKTLang::SetLanguages),
            props::String<TXKTLang>("LangFile", &TXKTLang::FLangFile, &TXKTLang::SetLngFile),
            props::Ordinal<TXKTLang, bool>(
                "ScanLngFile", &TXKTLang::FScanLngFile, TypeInfoBoolean(), &TXKTLang::SetScan),
            props::Ordinal<TXKTLang, bool>(
                "UseCharset", &TXKTLang::FUseCharset, TypeInfoBoolean(), &TXKTLang::SetUseCharSet),
            props::Object<TXKTLang, TStrings>("ResStrings", &TXKTLang::ResStrings, &TXKTLang::SetResString),
            props::String<TXKTLang>("Version", &TXKTLang::FVersion, &TXKTLang::SetVersion),
        },
        FactoryOf<TXKTLang>());
    return info;
}

// Explicit, not a static initialiser: a static link drops an object file
// that nothing names, and with it such an initialiser, so a program that
// only reads form files would get a generic component that cannot switch.
void RegisterClasses()
{
    RegisterClass(TXKTLang::StaticClass());
}

// ---- Construction

TXKTLang::TXKTLang(TComponent* owner)
    : TComponent(owner)
    , FLanguages(std::make_unique<TStringList>())
    , FResStrings(std::make_unique<TStringList>())
    , FVersion(sVersion)
{
}

TXKTLang::~TXKTLang() = default;

void TXKTLang::AfterConstruction()
{
    TComponent* owner = Owner();
    bool another = false;
    for (int i = 0; owner && i < owner->ComponentCount() && !another; ++i) {
        TComponent* c = owner->Components(i);
        another = c != this && c->InheritsFrom(TXKTLang::StaticClass());
    }
    if (!owner || !owner->InheritsFrom(TCustomForm::StaticClass()))
        throw Exception(ClassName() + " can be placed on TForm only");
    if (another)
        throw Exception("Only single instance of " + ClassName() + " is permitted to exist on form");
}

TComponent& TXKTLang::Form() const
{
    return *Owner();
}

// ---- Settings

void TXKTLang::Loaded()
{
    TComponent::Loaded();
    ResolveLangFile();
    if (FScanLngFile)
        ScanLanguages();
}

void TXKTLang::ResolveLangFile()
{
    if (FLangFile.find(":\\") != std::string::npos || IsNativeAbsolutePath(FLangFile)) {
        FFullLangFile = FLangFile;
        return;
    }
    const std::string& base = IsDesigning() ? ToolServices().GetProjectName() : ParamStr(0);
    FFullLangFile = ExtractFilePath(base) + FLangFile;
}

void TXKTLang::ScanLanguages()
{
    // A file that cannot be created simply yields no sections.
    if (!FileExists(FFullLangFile))
        FileCreateEmpty(FFullLangFile);
    ReadLanguages(TIniFile(FFullLangFile), *FLanguages);
}

void TXKTLang::SetLanguages(const TStrings& value)
{
    FLanguages->Assign(value);
}

void TXKTLang::SetLngFile(const std::string& value)
{
    FLangFile = value;
    Loaded();
}

void TXKTLang::SetScan(bool value)
{
    FScanLngFile = value;
}

void TXKTLang::SetUseCharSet(bool value)
{
    FUseCharset = value;
}

// ---- Switching and applying

// One open of the file: the accessor that wrote the capture back reads the
// next language from the file as written.
void TXKTLang::SetActiveLanguage(const TLanguage& value)
{
    TIniFile ini(FFullLangFile);
    if (!FActiveLanguage.empty() && IsDesigning())
        CaptureLanguage(ini, FActiveLanguage);
    FActiveLanguage = value;
    ApplyLanguage(ini, value);
}

void TXKTLang::LoadLanguage(const std::string& language, const std::string& path)
{
    TIniFile ini(path);
    ApplyLanguage(ini, language);
}

// The section's entries are applied as they are read, not listed first;
// the entries of components the form lacks are deleted once, after them,
// which is what deleting them on the way would do: the applying reads
// nothing deleted. An entry that cannot be applied ends the applying, but
// the rest of the section is still looked through for the keys of the
// components met before it, whose deletion removes every entry of a key.
void TXKTLang::ApplyLanguage(TIniFile& ini, const std::string& language)
{
    const std::string section = FormSectionName(language, Form().Name());
    WithIniFile(ini, [&](TIniFile&) {
        std::exception_ptr failed;
        const std::vector<std::string> keys = ApplySection(ini, section, failed);
        if (!keys.empty())
            ini.DeleteKeys({ section }, keys);
        if (failed)
            std::rethrow_exception(failed);
        ReadResStrings(ini, language);
    });
}

// A step of its own, so that the names met are given up before their keys
// are deleted.
std::vector<std::string> TXKTLang::ApplySection(
    TIniFile& ini, const std::string& section, std::exception_ptr& failed)
{
    TMissingComponents missing(Form().Name());
    ini.VisitSectionValues(section, [&](std::string_view key, std::string_view value) {
        if (failed) {
            missing.NoteEntry(ParseEntryKey(key).ComponentName, key);
            return;
        }
        try {
            ApplyEntry(key, value, missing);
        } catch (...) {
            failed = std::current_exception();
        }
    });
    return missing.HeldKeys();
}

namespace {

bool IsLongString(const TPropInfo* prop)
{
    return prop && prop->Kind() == TTypeKind::tkLString;
}

void SetItemText(const TCollection& items, const std::string& itemPart, const std::string& text)
{
    TCollectionItem* item = items.Items(StrToIntDef(itemPart, 0));
    SetStrProp(*item, "Text", text);
}

} // namespace

TTextItems TextItemsOf(const TComponent* component)
{
    if (auto* header = dynamic_cast<const THeaderControl*>(component))
        return { header->Sections(), "section" };
    if (auto* bar = dynamic_cast<const TStatusBar*>(component))
        return { bar->Panels(), "panel" };
    return {};
}

// The value is decoded only for a property it goes to: a long text of a
// component the form lacks is never copied.
void TXKTLang::ApplyEntry(std::string_view key, std::string_view value, TMissingComponents& missing)
{
    TEntry entry = ParseEntryKey(key);
    TComponent& form = Form();
    if (entry.ComponentName == form.Name()) {
        missing.NoteEntry(entry.ComponentName, key);
        const TPropInfo* caption = GetPropInfo(form, "Caption");
        if (IsLongString(caption)) {
            ParseEntryValue(value, entry);
            SetStrProp(form, *caption, entry.Text);
        }
        return;
    }
    TComponent* component = form.FindComponent(entry.ComponentName);
    if (TCollection* items = TextItemsOf(component).Items) {
        ParseEntryValue(value, entry);
        SetItemText(*items, entry.ItemPart, entry.Text);
    } else if (!component) {
        missing.AddEntry(entry.ComponentName, key);
    } else if (entry.Property != TEntryProperty::None) {
        const TPropInfo* prop = GetPropInfo(*component, PropertyName(entry.Property));
        if (IsLongString(prop)) {
            ParseEntryValue(value, entry);
            SetStrProp(*component, *prop, entry.Text);
            SetCharset(*component, entry.CharsetPart);
        }
    }
}

namespace {

// The Charset property of the font a component publishes, or null.
const TPropInfo* FontCharsetProp(const TComponent& component, TPersistent*& font)
{
    const TPropInfo* fontProp = GetPropInfo(component, "Font");
    font = fontProp ? GetObjectProp(component, *fontProp) : nullptr;
    return font ? GetPropInfo(*font, "Charset") : nullptr;
}

constexpr std::int32_t NotANumberCharset = DEFAULT_CHARSET;

} // namespace

void TXKTLang::SetCharset(TComponent& component, const std::string& value)
{
    if (value.empty())
        return;
    TPersistent* font = nullptr;
    if (const TPropInfo* charset = FontCharsetProp(component, font))
        SetOrdProp(*font, *charset, StrToIntDef(value, NotANumberCharset) & 0xFF);
}

void TXKTLang::LoadResStrings(const std::string& language, const std::string& path)
{
    TIniFile ini(path);
    ReadResStrings(ini, language);
}

void TXKTLang::ReadResStrings(TIniFile& ini, const std::string& language)
{
    ini.ReadSectionValues(ResStringSectionName(language, Form().Name()), *FResStrings);
}

// ---- Capturing

namespace {

// Whether the accessor reads the two names as one section.
bool IsSameSection(const std::string& a, const std::string& b)
{
    return SameIniName(TrimIniBlanks(a), TrimIniBlanks(b));
}

} // namespace

void TXKTLang::SaveLanguage(const std::string& language, const std::string& path)
{
    if (!IsDesigning())
        return;
    TIniFile ini(path);
    CaptureLanguage(ini, language);
}

void TXKTLang::CaptureLanguage(TIniFile& ini, const std::string& language)
{
    TComponent& form = Form();
    const std::string section = FormSectionName(language, form.Name());
    FTextsLeftOut.clear();
    FEmptiedKeys.clear();
    FCapturedIsListed = false;
    for (const std::string& listed : *FLanguages)
        FCapturedIsListed = FCapturedIsListed || IsSameSection(FormSectionName(listed, form.Name()), section);
    WithIniFile(ini, [&](TIniFile&) {
        try {
            CaptureFormCaption(ini, section);
            for (int i = 0; i < form.ComponentCount(); ++i)
                CaptureComponent(ini, section, *form.Components(i));
        } catch (...) {
            DeleteEmptiedTextsInOtherLanguages(ini, section);
            throw;
        }
        DeleteEmptiedTextsInOtherLanguages(ini, section);
        WriteResStrings(ini, language);
    });
}

// An emptied text goes from every language's form section: at once from
// the captured one, where writes and deletions keep their order, and from
// each of the others, which a capture only deletes from, all at once when
// the form is captured, the sections read side by side.
void TXKTLang::DeleteEmptiedText(TIniFile& ini, const std::string& section, const std::string& key)
{
    if (FCapturedIsListed)
        ini.DeleteKey(section, key);
    FEmptiedKeys.push_back(key);
}

// The sections are handed over a group at a time, so that their names are
// not held all at once beside the list of languages.
void TXKTLang::DeleteEmptiedTextsInOtherLanguages(TIniFile& ini, const std::string& section)
{
    constexpr std::size_t SectionsAtOnce = 4096;
    std::vector<std::string> others;
    auto deleteFromOthers = [&] {
        ini.DeleteKeys(others, FEmptiedKeys);
        others.clear();
    };
    for (const std::string& language : *FLanguages) {
        if (FEmptiedKeys.empty())
            break;
        std::string other = FormSectionName(language, Form().Name());
        if (!IsSameSection(other, section))
            others.push_back(std::move(other));
        if (others.size() == SectionsAtOnce)
            deleteFromOthers();
    }
    deleteFromOthers();
    FEmptiedKeys.clear();
}

bool TXKTLang::CanStore(const std::string& text, TStoredAs storedAs, TTextLeftOut place)
{
    const std::string_view why = WhyNotCarried(text, storedAs);
    if (why.empty())
        return true;
    place.Reason = std::string(why);
    FTextsLeftOut.push_back(std::move(place));
    return false;
}

void TXKTLang::CaptureFormCaption(TIniFile& ini, const std::string& section)
{
    // A data module or a frame has none, and must not be given one.
    TComponent& form = Form();
    const TPropInfo* caption = GetPropInfo(form, "caption");
    if (!caption)
        return;
    const std::string text = GetStrProp(form, *caption);
    const std::string key = form.Name() + ".C";
    if (CanStore(text, TStoredAs::FormCaption, { key, form.Name(), "Caption", {} }))
        ini.WriteString(section, key, FormCaptionValue(text));
}

std::string TXKTLang::GetCharset(TComponent& component) const
{
    TPersistent* font = nullptr;
    const TPropInfo* charset = FontCharsetProp(component, font);
    return charset ? CharsetSuffix(static_cast<unsigned>(GetOrdProp(*font, *charset) & 0xFF)) : std::string();
}

void TXKTLang::CaptureComponent(TIniFile& ini, const std::string& section, TComponent& component)
{
    const std::string& name = component.Name();
    // No key can address it: every such component would share ".C".
    if (name.empty())
        return;
    const std::string suffix = FUseCharset ? GetCharset(component) : std::string();
    if (const TTextItems items = TextItemsOf(&component); items.Items) {
        CaptureItems(ini, section, name, items, suffix);
        return;
    }
    struct TCaptured {
        const char* Property;
        const char* KeySuffix;
        bool DashIsEmpty;
    };
    static constexpr TCaptured captured[] = {
        { "caption", ".C", true },
        { "hint", ".H", false },
        { "text", ".T", false },
    };
    for (const TCaptured& c : captured) {
        const TPropInfo* prop = GetPropInfo(component, c.Property);
        if (!prop)
            continue;
        const std::string text = GetStrProp(component, *prop);
        const std::string key = name + c.KeySuffix;
        if (text.empty() || (c.DashIsEmpty && text == "-"))
            DeleteEmptiedText(ini, section, key);
        else if (CanStore(text, TStoredAs::Entry, { key, name, prop->Name, {} }))
            ini.WriteString(section, key, EntryValue(text, suffix));
    }
}

void TXKTLang::CaptureItems(TIniFile& ini, const std::string& section, const std::string& name,
    const TTextItems& items, const std::string& suffix)
{
    for (int j = 0; j < items.Items->Count(); ++j) {
        TCollectionItem& item = *items.Items->Items(j);
        const TPropInfo* prop = GetPropInfo(item, "text");
        if (!prop)
            continue;
        const std::string text = GetStrProp(item, *prop);
        const std::string key = name + "." + IntToStr(j) + ".T";
        const std::string property = "Text of " + std::string(items.ItemName) + " " + IntToStr(j);
        if (text.empty())
            DeleteEmptiedText(ini, section, key);
        else if (CanStore(text, TStoredAs::Entry, { key, name, property, {} }))
            ini.WriteString(section, key, EntryValue(text, suffix));
    }
}

void TXKTLang::DeleteKeyInAllLanguages(TIniFile& ini, const std::string& formName, const std::string& key)
{
    for (const std::string& language : *FLanguages)
        ini.DeleteKey(FormSectionName(language, formName), key);
}

// ---- Resource strings

void TXKTLang::SetResString(const TStrings& value)
{
    FResStrings->Assign(value);
    if (!FActiveLanguage.empty())
        SaveResStrings(FActiveLanguage, FFullLangFile);
}

void TXKTLang::SaveResStrings(const std::string& language, const std::string& path)
{
    WithIniFile(path, [&](TIniFile& ini) { WriteResStrings(ini, language); });
}

void TXKTLang::WriteResStrings(TIniFile& ini, const std::string& language)
{
    const std::string section = ResStringSectionName(language, Form().Name());
    ini.EraseSection(section);
    for (const std::string& line : *FResStrings) {
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        ini.WriteString(section, ResStringKey(line.substr(0, eq)), line.substr(eq + 1));
    }
}

std::string TXKTLang::LookUpResString(const std::string& name) const
{
    if (FResStrings->Count() == 0)
        return std::string(sResStringNotAssigned);
    const std::string text = StringReplace(FResStrings->Values(name), "|", sLineBreak);
    if (text.empty())
        return std::string(sResStringNotFound) + " (" + name + ")";
    return text;
}

std::string TXKTLang::GetResString(std::int32_t index) const
{
    return LookUpResString(IntToStr(index));
}

std::string TXKTLang::GetNameResString(const std::string& name) const
{
    return LookUpResString(name);
}

} // namespace XKTLang
