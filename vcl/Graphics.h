// Platform stand-in: the Graphics unit. Only the font and its character set.
#pragma once

#include <cstdint>

#include "Classes.h"

namespace vcl {

// An 8-bit Windows character-set number; an assigned number keeps its low 8 bits.
using TFontCharset = std::uint8_t;

inline constexpr TFontCharset ANSI_CHARSET = 0;
inline constexpr TFontCharset DEFAULT_CHARSET = 1;
inline constexpr TFontCharset SYMBOL_CHARSET = 2;
inline constexpr TFontCharset MAC_CHARSET = 77;
inline constexpr TFontCharset SHIFTJIS_CHARSET = 128;
inline constexpr TFontCharset HANGEUL_CHARSET = 129;
inline constexpr TFontCharset JOHAB_CHARSET = 130;
inline constexpr TFontCharset GB2312_CHARSET = 134;
inline constexpr TFontCharset CHINESEBIG5_CHARSET = 136;
inline constexpr TFontCharset GREEK_CHARSET = 161;
inline constexpr TFontCharset TURKISH_CHARSET = 162;
inline constexpr TFontCharset VIETNAMESE_CHARSET = 163;
inline constexpr TFontCharset HEBREW_CHARSET = 177;
inline constexpr TFontCharset ARABIC_CHARSET = 178;
inline constexpr TFontCharset BALTIC_CHARSET = 186;
inline constexpr TFontCharset RUSSIAN_CHARSET = 204;
inline constexpr TFontCharset THAI_CHARSET = 222;
inline constexpr TFontCharset EASTEUROPE_CHARSET = 238;
inline constexpr TFontCharset OEM_CHARSET = 255;

// "TFontCharset": an integer type whose values form files may also name
// by the constants above.
const TTypeInfo& TypeInfoFontCharset();

class TFont : public TPersistent {
    VCL_CLASS(TFont)
public:
    TFont() = default;

    TFontCharset Charset() const { return FCharset; }
    void SetCharset(TFontCharset charset) { FCharset = charset; }
    const std::string& Name() const { return FName; }
    void SetName(const std::string& name) { FName = name; }

private:
    TFontCharset FCharset = DEFAULT_CHARSET;
    std::string FName;
};

} // namespace vcl
