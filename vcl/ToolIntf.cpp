/*
 * Hands callers one shared services object, built on first use.
 */
#include "ToolIntf.h"

namespace vcl {

TIToolServices& ToolServices()
{
    static TIToolServices services;
    return services;
}

} // namespace vcl
