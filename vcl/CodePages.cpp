#include "CodePages.h"

namespace vcl {

void RaiseCodePageError(int codePage, const std::string& reason)
{
    throw ECodePageError("code page " + std::to_string(codePage) + ": " + reason);
}

} // namespace vcl
