// Converting a form file between the text and the binary format, as the
// IDE's converter does: by the file's syntax alone, without making any
// component. Text written by the IDE (two spaces a level, CR LF, strings in
// pieces of FormStringPieceLength characters) converts to binary and back
// byte for byte.
#pragma once

#include <string>
#include <string_view>

namespace vcl {

// The binary form (bare, with the TPF0 signature) of a text form.
// EFormFileError at the line and column of what cannot be converted.
std::string FormTextToBinary(std::string_view text, const std::string& fileName);
// The text form (CR LF line ends) of a binary form, bare or resource-wrapped.
// EFormFileError at the byte offset of what cannot be converted.
std::string FormBinaryToText(std::string_view data, const std::string& fileName);

} // namespace vcl
