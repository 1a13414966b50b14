// Helpers shared by the tests: named components, test classes of odd kinds,
// a scratch folder, whole-file access and the designed form on `lang.ini`.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "component/XKTLang.h"
#include "vcl/Classes.h"
#include "vcl/Controls.h"
#include "vcl/Forms.h"

namespace xkttest {

// A component of class T owned by `owner`, with a name.
template <class T> T* Named(vcl::TComponent* owner, const char* name)
{
    T* c = vcl::Create<T>(owner);
    c->SetName(name);
    return c;
}

// A fresh folder, removed with everything in it when the test ends.
class TTempDir {
public:
    TTempDir()
    {
        std::random_device rd;
        Path = std::filesystem::temp_directory_path()
            / ("xkt-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(Path);
    }
    ~TTempDir()
    {
        std::error_code ec;
        std::filesystem::permissions(
            Path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(Path, ec);
    }
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    std::string File(const std::string& name) const { return (Path / name).string(); }

    std::filesystem::path Path;
};

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Raises when the file could not be written, so that no test goes on to
// check a file that is not what it set up.
inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
        throw std::runtime_error("test set-up: cannot write " + path);
}

// The message of the exception of class E that `action` raises, or
// "(nothing raised)"; an exception of another class reaches the test.
template <class E = vcl::Exception, class F> std::string RaisedMessage(F&& action)
{
    try {
        action();
    } catch (const E& e) {
        return e.what();
    }
    return "(nothing raised)";
}

// The names in a folder, sorted.
inline std::vector<std::string> FolderEntries(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A class derived from TXKTLang, which names itself in the component's messages.
class TDerivedLang : public XKTLang::TXKTLang {
    VCL_CLASS(TDerivedLang)
public:
    using TXKTLang::TXKTLang;
};

inline const vcl::TClassInfo& TDerivedLang::StaticClass()
{
    static const vcl::TClassInfo info("TDerivedLang", &TXKTLang::StaticClass(), {});
    return info;
}

// A control with a font whose Caption is a short string and whose Hint is
// an integer: names the component's texts use, of kinds it must not touch.
class TOddControl : public vcl::TControl {
    VCL_CLASS(TOddControl)
public:
    using TControl::TControl;
    std::string FShortCaption = "short";
    int FNumber = 7;
};

inline const vcl::TClassInfo& TOddControl::StaticClass()
{
    static const vcl::TClassInfo info("TOddControl", &TControl::StaticClass(),
        {
            vcl::props::String<TOddControl>(
                "Caption", &TOddControl::FShortCaption, nullptr, vcl::TypeInfoShortString()),
            vcl::props::Ordinal<TOddControl, int>("Hint", &TOddControl::FNumber, vcl::TypeInfoInteger()),
            FontProp(),
        });
    return info;
}

// The form 'MainForm' with its TXKTLang 'XKTLang1' on `lang.ini` in a fresh
// folder, where no file exists yet. A test adds the components it needs.
class TLangFormTest : public ::testing::Test {
protected:
    TLangFormTest()
    {
        Form.SetName("MainForm");
        Lang = Named<XKTLang::TXKTLang>(&Form, "XKTLang1");
        Lang->SetLngFile(LangPath);
    }

    TTempDir Dir;
    std::string LangPath = Dir.File("lang.ini");
    vcl::TForm Form { nullptr };
    XKTLang::TXKTLang* Lang = nullptr;
};

} // namespace xkttest
