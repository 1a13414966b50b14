// The error the drawing of a form raises.
#pragma once

#include "vcl/System.h"

namespace xktrender {

// Drawing or measuring failed: fonts missing, an image that cannot be made
// or written. The message names the file or form concerned.
class ERenderError : public vcl::Exception {
public:
    using vcl::Exception::Exception;
};

} // namespace xktrender
