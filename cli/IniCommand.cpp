#include <ostream>
#include <string_view>

#include "Commands.h"
#include "Errors.h"
#include "vcl/Classes.h"
#include "vcl/IniFiles.h"

namespace xktcli {

namespace {

constexpr std::string_view IniUsage
    = "usage: xktlang ini FILE OPERATION\n"
      "\n"
      "Reads and changes FILE as the component's INI accessor sees it.\n"
      "\n"
      "operations:\n"
      "  sections      the section names, one a line, in file order\n"
      "  section S     the entries of section S as key=value, one a line\n"
      "  get S K       the value of key K in section S; exit status 1 if absent\n"
      "                (also when FILE is missing, which reads as empty)\n"
      "  set S K V     set key K in section S to V and write the file back\n"
      "  delete S K    remove key K from section S and write the file back\n"
      "  erase S       remove section S and write the file back\n"
      "\n"
      "Exit status 2 for usage errors and for files that cannot be read or written.\n";

struct TIniOperation {
    std::string_view Name;
    std::size_t Operands;
};

constexpr TIniOperation IniOperations[] = {
    { "sections", 0 },
    { "section", 1 },
    { "get", 2 },
    { "set", 3 },
    { "delete", 2 },
    { "erase", 1 },
};

int UsageError(std::ostream& err, const std::string& message)
{
    err << "xktlang ini: " << message << "\n" << IniUsage;
    return 2;
}

// Prints each line as the accessor adds it, so that a file of millions of
// sections, or a section of millions of entries, is never held as a list.
class TPrintedLines : public vcl::TStrings {
public:
    explicit TPrintedLines(std::ostream& out)
        : FOut(out)
    {
    }
    int Add(std::string line) override
    {
        FOut << line << '\n';
        return 0;
    }

private:
    std::ostream& FOut;
};

} // namespace

int RunIniCommand(const TArgs& args, std::ostream& out, std::ostream& err)
{
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        out << IniUsage;
        return 0;
    }
    if (args.size() < 2)
        return UsageError(err, "expected FILE and an operation");
    const std::string& fileName = args[0];
    const std::string& operation = args[1];
    const TIniOperation* known = nullptr;
    for (const TIniOperation& op : IniOperations)
        if (op.Name == operation)
            known = &op;
    if (!known)
        return UsageError(err, "unknown operation '" + operation + "'");
    if (args.size() - 2 != known->Operands)
        return UsageError(
            err, "'" + operation + "' takes " + std::to_string(known->Operands) + " operand(s)");
    auto operand = [&](std::size_t i) -> const std::string& { return args[2 + i]; };

    RefuseFolder(fileName, fileName);
    // Windows reads a missing INI file as an empty one; whoever asks a
    // question of it learns that the answer comes from no file.
    if (operation != "set" && !vcl::FileExists(fileName))
        err << "xktlang ini: " << fileName << ": no such file; it reads as empty\n";
    vcl::TIniFile ini(fileName);
    if (operation == "sections") {
        TPrintedLines names(out);
        ini.ReadSections(names);
        return 0;
    }
    if (operation == "section") {
        TPrintedLines values(out);
        ini.ReadSectionValues(operand(0), values);
        return 0;
    }
    if (operation == "get") {
        if (!ini.ValueExists(operand(0), operand(1)))
            return 1;
        out << ini.ReadString(operand(0), operand(1), "") << '\n';
        return 0;
    }
    if (operation == "set")
        ini.WriteString(operand(0), operand(1), operand(2));
    else if (operation == "delete")
        ini.DeleteKey(operand(0), operand(1));
    else
        ini.EraseSection(operand(0));
    // Whoever runs "delete" asks for the file to change, so a failure to
    // write it is reported here, unlike in a running application.
    ini.UpdateFile(vcl::TDeletionFailure::Raise);
    return 0;
}

} // namespace xktcli
