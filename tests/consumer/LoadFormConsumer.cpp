// Reads a form file with a language component and switches it to German
// through its published ActiveLanguage, as a program does that only reads
// its forms: it never names the component's class, so a static link keeps
// the class only because the program registers the unit's classes. Writes
// its files into the folder given as its argument; exit status 0 when the
// button shows the German caption.
#include <fstream>
#include <iostream>
#include <string>

#include "component/XKTLang.h"
#include "vcl/FormFiles.h"
#include "vcl/TypInfo.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: LoadFormConsumer FOLDER\n";
        return 2;
    }
    const std::string langFile = std::string(argv[1]) + "/lang.ini";
    std::ofstream(langFile, std::ios::binary) << "[German.MainForm]\nOkButton.C=Weiter|0\n";
    const std::string form = "object MainForm: TMainForm\n"
                             "  object OkButton: TButton\n"
                             "    Caption = 'Next'\n"
                             "  end\n"
                             "  object XKTLang1: TXKTLang\n"
                             "    LangFile = '"
        + langFile
        + "'\n"
          "  end\n"
          "end\n";

    XKTLang::RegisterClasses();
    try {
        const auto file = vcl::TFormFile::Parse(form, "MainForm.dfm");
        vcl::TComponent& lang = *file->Root()->FindComponent("XKTLang1");
        vcl::SetStrProp(lang, "ActiveLanguage", "German");

        const std::string caption = vcl::GetStrProp(*file->Root()->FindComponent("OkButton"), "Caption");
        std::cout << "XKTLang1: " << lang.ClassName() << "\nOkButton.Caption = " << caption << '\n';
        return caption == "Weiter" ? 0 : 1;
    } catch (const vcl::Exception& e) {
        std::cerr << "LoadFormConsumer: " << e.what() << '\n';
        return 1;
    }
}
