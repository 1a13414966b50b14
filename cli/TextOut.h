// How the tool prints texts: quoted so that edge spaces, line breaks and
// bytes that are not UTF-8 stay visible.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace xktcli {

// Length of the valid UTF-8 sequence at `p` (shortest form, no
// surrogates), or 0 when the bytes there are not one.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t p);

// "text" with \" \\ \r \n \t, other control characters and bytes that are
// not UTF-8 as \xHH; UTF-8 passes as it is.
std::string QuotedText(std::string_view text);

// A JSON string literal. Bytes that are not UTF-8 become U+FFFD, since JSON
// cannot carry them; `lossy` is set when that happened.
std::string JsonString(std::string_view text, bool& lossy);

// The platform's line break as this system's text output ends lines.
std::string WithNativeLineBreaks(std::string_view text);

} // namespace xktcli
