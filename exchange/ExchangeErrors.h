// The errors of the exchange with translators' tools.
#pragma once

#include "vcl/System.h"

namespace exchange {

// A PO or XLIFF file that cannot be read or does not fit the language file,
// or a text one of the two files cannot carry. The message names the file
// (with its line where the reader knows it) and the key.
class EExchangeError : public vcl::Exception {
public:
    using Exception::Exception;
};

} // namespace exchange
