// Switches a form built in code to German from a language file it writes
// into the folder given as its argument. Exit status 0 when the button shows
// the German caption and the resource string is found.
#include <fstream>
#include <iostream>
#include <string>

#include "component/XKTLang.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: SwitchConsumer FOLDER\n";
        return 2;
    }
    const std::string langFile = std::string(argv[1]) + "/lang.ini";
    std::ofstream(langFile, std::ios::binary) << "[German.MainForm]\nOkButton.C=Weiter|0\n"
                                                 "[German.MainForm.ResStrings]\n3=Datei fehlt\n";

    vcl::TForm form(nullptr);
    form.SetName("MainForm");
    auto* ok = vcl::Create<vcl::TButton>(&form);
    ok->SetName("OkButton");
    ok->SetCaption("Next");
    auto* lang = vcl::Create<XKTLang::TXKTLang>(&form);
    lang->SetLngFile(langFile);
    lang->SetActiveLanguage("German");

    const std::string caption = ok->Caption();
    const std::string message = lang->GetResString(3);
    std::cout << "OkButton.Caption = " << caption << "\nGetResString(3) = " << message << '\n';
    return caption == "Weiter" && message == "Datei fehlt" ? 0 : 1;
}
