// A form file laid out for drawing, as read and in each language of a
// language file, with the fit of its texts. Switching applies the language
// exactly as the application does, on a copy of the language file in a
// scratch folder: the entries a switch deletes go from the copy only, and
// every language starts from the form as read.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LangFileText.h"
#include "ScratchFolder.h"
#include "render/FitCheck.h"

namespace xktcli {

struct TDrawOptions {
    std::optional<std::string> LangFile; // --lang: in place of the form's own LangFile
    std::optional<int> CodePage; // --codepage: for texts that are not UTF-8
};

class TFormDrawing {
public:
    // Reads the form once to find its name and language file (needed only
    // for LayOut with a language). EFormFileError, EInputError as
    // TFormSession raises them.
    TFormDrawing(const std::string& formPath, const TDrawOptions& options);
    ~TFormDrawing();

    const std::string& FormName() const { return FFormName; }
    const std::string& FormFileName() const { return FFormPath; }
    // The language file as messages name it; empty when there is none.
    const std::string& LangFileName() const { return FLangFileName; }
    // Where the language file states the languages of this form, in its order.
    std::vector<std::string> Languages() const;
    // Where the language's section of the language file has `key`; line 0
    // when it does not.
    TTextPlace EntryPlace(const std::string& language, const std::string& key) const;

    // The form as read, or switched to `language`. EUsageError when a
    // language is asked for and no language file is known.
    xktrender::TFormLayout LayOut(const std::optional<std::string>& language) const;
    const xktrender::TTextMeasure& Measure() const { return FMeasure; }

private:
    std::string FFormPath;
    TDrawOptions FOptions;
    std::string FFormName;
    std::string FLangFileName;
    std::optional<TLangFileText> FLangText;
    std::unique_ptr<TScratchFolder> FScratch;
    std::string FLangCopy;
    xktrender::TTextMeasure FMeasure;
};

} // namespace xktcli
