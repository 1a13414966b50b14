// Writing a binary form back: the values the program changed, with the tag
// the platform's streaming would choose for them; every other byte as read.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "FormBinary.h"
#include "FormWriter.h"

namespace vcl::formfile {

// The binary format's syntax for the writer; `data` is the file as read.
std::unique_ptr<TFormSyntax> MakeBinarySyntax(std::string_view data);

// A string value with the tag the platform chooses for it: a byte string
// (short or long by its length) when it is ASCII or not UTF-8, otherwise
// UTF-8 or wide, whichever is shorter. With `codePage`, UTF-8 that the code
// page holds every character of is the byte string of its bytes there;
// ECodePageError when the system has no converter for it.
std::string EncodeBinaryString(std::string_view value, std::optional<int> codePage = std::nullopt);
// A byte string: the short tag up to 255 bytes, the long one beyond.
std::string EncodeByteString(std::string_view bytes);
// An integer with the smallest integer tag that holds it.
std::string EncodeBinaryInteger(std::int64_t value);
// A float with `tag`: Single, Double, Currency, Date; any other is Extended.
std::string EncodeBinaryFloat(double value, TBinaryTag tag);
// Binary data: its tag, 32-bit length and the bytes.
std::string EncodeBinaryData(std::string_view bytes);
// A length byte and the bytes; EFormFileError (Line 0) naming `subject`
// past 255 bytes.
std::string EncodeShortString(std::string_view value, const TLayout& layout);

// Sets the resource header's size field to the data that follows it.
void UpdateResourceSize(std::string& data, const TBinaryLayout& layout);

} // namespace vcl::formfile
