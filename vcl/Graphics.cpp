/*
 * Describes the font for property access: a table pairs charset names with numbers, and the class
 * record's Charset property refers to it. Both are function-local statics, built on first call and
 * returned by reference.
 */
#include "Graphics.h"

namespace vcl {

const TTypeInfo& TypeInfoFontCharset()
{
    // The kind is tkInteger, not an enumeration: the names are labels for particular numbers, and
    // a charset outside this list has no name here.
    static const TTypeInfo info { TTypeKind::tkInteger, "TFontCharset", {},
        {
            { "ANSI_CHARSET", ANSI_CHARSET },
            { "DEFAULT_CHARSET", DEFAULT_CHARSET },
            { "SYMBOL_CHARSET", SYMBOL_CHARSET },
            { "MAC_CHARSET", MAC_CHARSET },
            { "SHIFTJIS_CHARSET", SHIFTJIS_CHARSET },
            { "HANGEUL_CHARSET", HANGEUL_CHARSET },
            { "JOHAB_CHARSET", JOHAB_CHARSET },
            { "GB2312_CHARSET", GB2312_CHARSET },
            { "CHINESEBIG5_CHARSET", CHINESEBIG5_CHARSET },
            { "GREEK_CHARSET", GREEK_CHARSET },
            { "TURKISH_CHARSET", TURKISH_CHARSET },
            { "VIETNAMESE_CHARSET", VIETNAMESE_CHARSET },
            { "HEBREW_CHARSET", HEBREW_CHARSET },
            { "ARABIC_CHARSET", ARABIC_CHARSET },
            { "BALTIC_CHARSET", BALTIC_CHARSET },
            { "RUSSIAN_CHARSET", RUSSIAN_CHARSET },
            { "THAI_CHARSET", THAI_CHARSET },
            { "EASTEUROPE_CHARSET", EASTEUROPE_CHARSET },
            { "OEM_CHARSET", OEM_CHARSET },
        },
        nullptr };
    return info;
}

const TClassInfo& TFont::StaticClass()
{
    // TypeInfoFontCharset() runs while the property list is built, so its table is complete before
    // this record exists.
    static const TClassInfo info("TFont", &TPersistent::StaticClass(),
        {
            props::Ordinal<TFont, TFontCharset>("Charset", &TFont::FCharset, TypeInfoFontCharset()),
            props::String<TFont>("Name", &TFont::FName),
        });
    return info;
}

} // namespace vcl
