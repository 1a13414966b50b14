// The XKTLang unit: TXKTLang, the component that makes a form multilingual.
//
// A form owns at most one TXKTLang. Assigning ActiveLanguage applies that
// language's texts from the language file (an INI file); in the designer it
// first captures the form's current texts into the file as the previous
// language. Every file operation opens its own INI accessor and writes back
// once; errors of the accessor reach the caller.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "XKTVersion.h"
#include "langfile/LangFile.h"
#include "vcl/Classes.h"
#include "vcl/IniFiles.h"

namespace XKTLang {

class TMissingComponents;

// A language's name: the part of the language file's section names before
// their first ".". A string type of its own in the property information.
using TLanguage = std::string;
const vcl::TTypeInfo& TypeInfoLanguage();

// The unit's message texts.
inline constexpr std::string_view sResStringNotAssigned = "XKTResString is not assigned";
inline constexpr std::string_view sResStringNotFound = "XKTResString not found";
inline constexpr std::string_view sVersion = XKT_VERSION_TEXT;

// The items whose texts a language file holds as "NAME.N.T": a header
// control's sections and a status bar's panels. Null for other components.
struct TTextItems {
    vcl::TCollection* Items = nullptr;
    const char* ItemName = nullptr; // "section", "panel"
};
TTextItems TextItemsOf(const vcl::TComponent* component);

// A text that a capture left out because the language file cannot carry it
// so that it reads back as that text (a NUL byte, a lone CR or LF, ...).
struct TTextLeftOut {
    std::string Key; // the entry it would have: "Edit1.T", "StatusBar1.2.T"
    std::string Component; // the component's name, the form's for its caption
    std::string Property; // "Caption", "Hint", "Text", "Text of panel 2"
    std::string Reason; // "it holds a NUL byte"
};

class TXKTLang : public vcl::TComponent {
    VCL_CLASS(TXKTLang)
public:
    // Components are made with vcl::Create<TXKTLang>(owner), which raises
    // vcl::Exception "<class> can be placed on TForm only" when the owner is
    // not a form, and "Only single instance of <class> is permitted to exist
    // on form" when the form already owns one; <class> is the run-time class.
    explicit TXKTLang(vcl::TComponent* owner);
    ~TXKTLang() override;
    void AfterConstruction() override;

    // Resolves FullLangFile and, with ScanLngFile set, rebuilds Languages
    // from the file's section names (creating an empty file if there is none).
    void Loaded() override;

    const std::string& FullLangFile() const { return FFullLangFile; }

    const TLanguage& ActiveLanguage() const { return FActiveLanguage; }
    // Captures the current language (in the designer), stores the new one,
    // applies it and reloads its resource strings. No comparison with the
    // current value: assigning the active language captures and applies again.
    void SetActiveLanguage(const TLanguage& value);

    vcl::TStrings* Languages() const { return FLanguages.get(); }
    void SetLanguages(const vcl::TStrings& value);

    const std::string& LangFile() const { return FLangFile; }
    // Stores the name, then runs Loaded.
    void SetLngFile(const std::string& value);

    bool ScanLngFile() const { return FScanLngFile; }
    void SetScan(bool value);
    bool UseCharset() const { return FUseCharset; }
    void SetUseCharSet(bool value);

    vcl::TStrings* ResStrings() const { return FResStrings.get(); }
    // Stores a copy and, while a language is active, writes it to the file.
    void SetResString(const vcl::TStrings& value);

    // Always sVersion; assignments are discarded.
    const std::string& Version() const { return FVersion; }

    // Resource string by number or by name, every "|" turned into CR LF; the
    // unit's message texts when the list is empty or the value is missing.
    std::string GetResString(std::int32_t index) const;
    std::string GetNameResString(const std::string& name) const;

    // Applies the language from the file at `path`, then loads its resource
    // strings as LoadResStrings does, from the same reading of the file.
    void LoadLanguage(const std::string& language, const std::string& path);
    // Sets the component's font character set from a decimal string; 1 when
    // it is not a number; nothing for an empty value or a component without font.
    void SetCharset(vcl::TComponent& component, const std::string& value);
    // Replaces ResStrings with the language's resource-string section.
    void LoadResStrings(const std::string& language, const std::string& path);

    // In the designer only: writes the form's texts as the language, then its
    // resource strings, through one accessor and one write-back. The form's
    // caption is captured only where the form's class publishes Caption, and
    // components without a name, which no key can address, are left out. A
    // text the file cannot carry is neither written nor deleted (the entry
    // keeps what it held) and is listed in TextsLeftOut; the rest of the
    // form is captured as usual.
    void SaveLanguage(const std::string& language, const std::string& path);
    // The texts the last SaveLanguage left out, in capture order.
    const std::vector<TTextLeftOut>& TextsLeftOut() const { return FTextsLeftOut; }
    // "|" and the font's character set, or empty for a component without one.
    std::string GetCharset(vcl::TComponent& component) const;
    // Replaces the language's resource-string section with ResStrings.
    void SaveResStrings(const std::string& language, const std::string& path);

protected:
    // Removes the key from the form section of every language in Languages.
    void DeleteKeyInAllLanguages(vcl::TIniFile& ini, const std::string& formName, const std::string& key);

private:
    vcl::TComponent& Form() const;
    std::string LookUpResString(const std::string& name) const;
    void ResolveLangFile();
    void ScanLanguages();
    void ApplyLanguage(vcl::TIniFile& ini, const std::string& language);
    void CaptureLanguage(vcl::TIniFile& ini, const std::string& language);
    // Applies the section's entries, up to one that raises, which is kept in
    // `failed`; returns the keys of the components the form lacks.
    std::vector<std::string> ApplySection(
        vcl::TIniFile& ini, const std::string& section, std::exception_ptr& failed);
    void ApplyEntry(std::string_view key, std::string_view value, TMissingComponents& missing);
    void CaptureComponent(vcl::TIniFile& ini, const std::string& section, vcl::TComponent& component);
    void CaptureItems(vcl::TIniFile& ini, const std::string& section, const std::string& name,
        const TTextItems& items, const std::string& suffix);
    void CaptureFormCaption(vcl::TIniFile& ini, const std::string& section);
    void DeleteEmptiedText(vcl::TIniFile& ini, const std::string& section, const std::string& key);
    void DeleteEmptiedTextsInOtherLanguages(vcl::TIniFile& ini, const std::string& section);
    // False, with the text listed in TextsLeftOut, when the file cannot carry it.
    bool CanStore(const std::string& text, langfile::TStoredAs storedAs, TTextLeftOut place);
    void WriteResStrings(vcl::TIniFile& ini, const std::string& language);
    void ReadResStrings(vcl::TIniFile& ini, const std::string& language);
    void SetVersion(const std::string&) { }

    std::string FFullLangFile;
    TLanguage FActiveLanguage;
    std::unique_ptr<vcl::TStringList> FLanguages;
    std::unique_ptr<vcl::TStringList> FResStrings;
    std::string FLangFile;
    std::string FVersion;
    bool FScanLngFile = false;
    bool FUseCharset = false;
    std::vector<TTextLeftOut> FTextsLeftOut;
    // During SaveLanguage: the keys of the texts emptied, and whether the
    // captured section is one of the Languages' form sections.
    std::vector<std::string> FEmptiedKeys;
    bool FCapturedIsListed = false;
};

// Enters the unit's classes (TXKTLang) into the platform's class registry,
// so that form files can name them, as vcl::RegisterStandardClasses enters
// the platform's own. A program calls it once before it reads a form file;
// Register calls it for the designer. Calling it again changes nothing.
void RegisterClasses();

} // namespace XKTLang
