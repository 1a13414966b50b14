// The drawing commands in a build without Cairo and Pango (the Windows
// cross build): each says so.
#include <ostream>

#include "Commands.h"

namespace xktcli {

int RunRenderCommand(const TArgs&, std::ostream&, std::ostream& err)
{
    err << "xktlang: render: this build has no drawing (it needs Cairo and Pango)\n";
    return 2;
}

} // namespace xktcli
