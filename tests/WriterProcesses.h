// Helpers for the tests that write one language file from several
// processes: a designed form whose texts change from pass to pass, and
// child processes that run a piece of the test and report by exit status.
#pragma once

#include <cerrno>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestSupport.h"
#include "component/XKTLang.h"
#include "vcl/ComCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace xkttest {

// A form in the designer with a button, a label, a status bar and its
// TXKTLang. SetPass gives every text a value of its own for each pass, with
// edge spaces, a line break and a charset, so that a capture rewrites them.
class TDesignedForm {
public:
    TDesignedForm(const std::string& formName, const std::string& langFile)
    {
        FForm.SetName(formName);
        FForm.SetDesigning(true);
        FLang = Named<XKTLang::TXKTLang>(&FForm, "XKTLang1");
        FLang->SetUseCharSet(true);
        FLang->SetLngFile(langFile);
        FButton = Named<vcl::TButton>(&FForm, "OkButton");
        FLabel = Named<vcl::TLabel>(&FForm, "InfoLabel");
        FBar = Named<vcl::TStatusBar>(&FForm, "StatusBar1");
        FBar->Panels()->Add();
        FBar->Panels()->Add();
    }

    void SetPass(int pass)
    {
        const std::string tag = FForm.Name() + " " + std::to_string(pass);
        FForm.SetCaption(" " + tag + " ");
        FButton->SetCaption("OK " + tag);
        FButton->SetHint("  Accept " + tag);
        FButton->Font()->SetCharset(pass % 256);
        FLabel->SetCaption("First " + tag + "\r\nSecond line");
        FBar->Panels()->Items(0)->SetText("Ready " + tag);
        FBar->Panels()->Items(1)->SetText(std::string(pass % 3 + 1, ' '));
        vcl::TStrings& strings = *FLang->ResStrings();
        strings.Clear();
        strings.Add("1=Message " + tag);
        strings.Add("ConfirmExit=Quit " + tag + "?|Unsaved changes are lost.");
    }

    XKTLang::TXKTLang& Lang() { return *FLang; }

private:
    vcl::TForm FForm { nullptr };
    XKTLang::TXKTLang* FLang = nullptr;
    vcl::TButton* FButton = nullptr;
    vcl::TLabel* FLabel = nullptr;
    vcl::TStatusBar* FBar = nullptr;
};

// Runs `work` in a child process, which exits 0 when it returns and 1 (with
// the message on stderr) when it raises. Returns the child's id.
inline pid_t StartChild(const std::function<void()>& work)
{
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    int status = 0;
    try {
        work();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "child %d: %s\n", static_cast<int>(::getpid()), e.what());
        status = 1;
    }
    std::fflush(nullptr);
    // No destructors of the parent's objects, no gtest teardown in the child.
    ::_exit(status);
}

// Waits for the child; the raw status as waitpid gives it.
inline int WaitChild(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    return status;
}

} // namespace xkttest
