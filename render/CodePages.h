// Texts of a form come as the bytes of the system's ANSI code page. To draw
// them: text that is well-formed UTF-8 is taken as it is; other text is read
// in the given code page, else in the one its font's character set stands
// for (RUSSIAN_CHARSET: 1251, and so on; DEFAULT_CHARSET: 1252).
#pragma once

#include <optional>
#include <string>

namespace xktrender {

// The Windows code page of a font character set.
int CodePageOfCharset(int charset);

// ERenderError when the system has no converter for the code page, or
// the bytes are not text in it.
std::string TextToUtf8(const std::string& text, int charset, std::optional<int> codePage);

} // namespace xktrender
