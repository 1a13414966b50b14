/*
 * Lays a form out for drawing, as read or switched to one language. The constructor opens the form
 * once to learn its name and language file, parses that file and copies it into the scratch
 * folder. Lookups answer from the parsed text, while each layout opens the form again and switches
 * it against the copy, so no layout starts from a form that another one switched. An empty
 * FLangCopy means there is no language file, and only layouts without a language work.
 */
#include "FormDrawing.h"

#include <filesystem>
#include <sstream>

#include "Errors.h"
#include "FormSession.h"
#include "langfile/LangFile.h"
#include "render/CodePages.h"
#include "render/FormLayout.h"
#include "vcl/System.h"

namespace xktcli {

namespace fs = std::filesystem;

namespace {

// The scratch folder stands for the application's: a form whose TXKTLang
// scans a missing file creates it there, not beside the user's form.
TFormOptions ReadOptions(
    const std::string& formPath, const std::optional<std::string>& langFile, const TScratchFolder& scratch)
{
    TFormOptions options;
    options.FormPath = formPath;
    options.LangFile = langFile;
    options.BaseDir = scratch.Path().string();
    // Existing makes the session refuse a missing file with EInputError; with None it skips its
    // own language file handling.
    options.Need = langFile ? TLangFileNeed::Existing : TLangFileNeed::None;
    return options;
}

// The form's own LangFile as the application beside the form file finds it.
std::string OwnLangFilePath(const std::string& formPath, const XKTLang::TXKTLang& lang)
{
    const fs::path name(lang.LangFile());
    // For a form in /app/forms, the name languages/a.lng gives /app/forms/languages/a.lng.
    return name.is_absolute() ? name.string() : (fs::absolute(formPath).parent_path() / name).string();
}

} // namespace

TFormDrawing::TFormDrawing(const std::string& formPath, const TDrawOptions& options)
    : FFormPath(formPath)
    , FOptions(options)
    , FScratch(std::make_unique<TScratchFolder>("render"))
{
    TFormSession session(ReadOptions(formPath, options.LangFile, *FScratch));
    FFormName = session.Form().Name();
    std::string path;
    if (options.LangFile) {
        path = fs::absolute(*options.LangFile).string();
        FLangFileName = *options.LangFile;
    } else if (session.Lang() && vcl::FileExists(OwnLangFilePath(formPath, *session.Lang()))) {
        path = OwnLangFilePath(formPath, *session.Lang());
        std::error_code ec;
        const fs::path shown = fs::proximate(path, ec);
        FLangFileName = ec || shown.empty() ? path : shown.string();
    }
    // FLangText and FLangCopy stay empty here, which is what the other methods test.
    if (path.empty())
        return;
    // Read from the user's file and not the copy, so that places still fit the user's lines after
    // a switch has deleted entries from the copy.
    FLangText = ReadLangFileText(path, FLangFileName);
    FLangCopy = (FScratch->Path() / "languages" / fs::path(path).filename()).string();
    // copy_file creates no folders, so this one has to exist first.
    fs::create_directory(FScratch->Path() / "languages");
    fs::copy_file(path, FLangCopy);
}

TFormDrawing::~TFormDrawing() = default;

std::vector<std::string> TFormDrawing::Languages() const
{
    std::vector<std::string> languages;
    if (!FLangText)
        return languages;
    for (const TTextSection& section : FLangText->Sections) {
        // With FFormName Main, German.Main splits at 6 into German and Main. The first dot
        // decides: A.B.Main leaves B.Main, which is no match.
        const std::size_t dot = section.Name.find('.');
        if (section.FirstLine == 0 && dot != std::string::npos
            && SameIniName(section.Name.substr(dot + 1), FFormName))
            languages.push_back(section.Name.substr(0, dot));
    }
    return languages;
}

TTextPlace TFormDrawing::EntryPlace(const std::string& language, const std::string& key) const
{
    const TTextEntry* entry
        = FLangText ? FLangText->FindEntry(langfile::FormSectionName(language, FFormName), key) : nullptr;
    return entry ? entry->Place : TTextPlace {};
}

xktrender::TFormLayout TFormDrawing::LayOut(const std::optional<std::string>& language) const
{
    if (language && FLangCopy.empty())
        throw EUsageError(FFormPath + ": no language file to apply " + *language + " from: give --lang FILE");
    // Without a language ReadOptions gets no file, so the form as read can be laid out even where
    // FLangCopy is empty.
    TFormSession session(
        ReadOptions(FFormPath, language ? std::optional(FLangCopy) : std::nullopt, *FScratch));
    if (language) {
        std::ostringstream changes; // the copy's changes concern nobody
        session.Switch(*language, { changes, "" });
    }
    // Taken after the switch, so that the layout gets the switched texts.
    const xktrender::TLayoutProps props(session.File());
    const std::optional<int> codePage = FOptions.CodePage;
    return xktrender::LayOutForm(props, FMeasure,
        [&](const std::string& text, int charset) { return xktrender::TextToUtf8(text, charset, codePage); });
}

} // namespace xktcli
