// The exchange commands in a build without libgettextpo and pugixml (the
// Windows cross build): each says so, and check leaves stale translations out.
#include <ostream>

#include "Checks.h"
#include "Commands.h"
#include "Errors.h"
#include "ExchangeSupport.h"

namespace xktcli {

namespace {

int SayUnavailable(const char* command, std::ostream& err)
{
    err << "xktlang: " << command
        << ": this build has no PO and XLIFF exchange (it needs libgettextpo and pugixml)\n";
    return 2;
}

} // namespace

int RunExportCommand(const TArgs&, std::ostream&, std::ostream& err)
{
    return SayUnavailable("export", err);
}

int RunImportCommand(const TArgs&, std::ostream&, std::ostream& err)
{
    return SayUnavailable("import", err);
}

int RunStatusCommand(const TArgs&, std::ostream&, std::ostream& err)
{
    return SayUnavailable("status", err);
}

int CaptureRecordingSources(
    const std::string&, const std::string&, const std::string&, const std::function<int()>&, std::ostream&)
{
    throw EUsageError(
        "--source: this build has no PO and XLIFF exchange, which keeps the record of source texts");
}

// The record of source texts is read through the exchange library; check's
// help says that such a build does not report stale translations.
void CheckStale(const std::string&, const TLangFileReport&)
{
}

} // namespace xktcli
