// Converting a form file between the text and the binary format, as the
// IDE's converter does: by the file's syntax alone, without making any
// component. Text written by the IDE (two spaces a level, CR LF, strings in
// pieces of FormStringPieceLength characters) converts to binary and back
// byte for byte.
//
// Strings, with `codePage` (the Windows code page of the form, as
// TFormReadOptions::CodePage): a text string's raw bytes are text of that
// code page and its #n codes characters; a string whose every character
// the code page holds becomes a byte string of its bytes there, any other
// one a UTF-8 or wide string, as the platform's writer chooses. A byte
// string becomes its bytes raw in quotes again. Without a code page a text
// string's raw bytes stay bytes, a byte string, and a string cannot hold
// them together with #n codes above 127. A text form that starts with the
// UTF-8 mark has its raw bytes in UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vcl {

// The binary form (bare, with the TPF0 signature) of a text form.
// EFormFileError at the line and column of what cannot be converted.
std::string FormTextToBinary(
    std::string_view text, const std::string& fileName, std::optional<int> codePage = std::nullopt);
// The text form (CR LF line ends) of a binary form, bare or resource-wrapped.
// EFormFileError at the byte offset of what cannot be converted.
std::string FormBinaryToText(
    std::string_view data, const std::string& fileName, std::optional<int> codePage = std::nullopt);

} // namespace vcl
