// The drawing commands in a build without Cairo and Pango (the Windows
// cross build): each says so.
#include <ostream>

#include "Checks.h"
#include "Commands.h"
#include "Errors.h"

namespace xktcli {

int RunRenderCommand(const TArgs&, std::ostream&, std::ostream& err)
{
    err << "xktlang: render: this build has no drawing (it needs Cairo and Pango)\n";
    return 2;
}

int RunReportCommand(const TArgs&, std::ostream&, std::ostream& err)
{
    err << "xktlang: report: this build has no drawing (it needs Cairo and Pango)\n";
    return 2;
}

int RunFitCheck(const std::vector<std::string>&, const std::string&, bool, std::ostream&)
{
    throw EUsageError("--fit: this build has no drawing (it needs Cairo and Pango)");
}

} // namespace xktcli
