/*
 * Turns property values into the tagged bytes of a binary form. Each value encoder returns a
 * complete string, tag first, with multi-byte numbers laid down by AppendUnsigned. TBinarySyntax
 * offers these encoders through the TFormSyntax interface and returns bytes or patches rather than
 * changing the data itself. EncodeValue, EncodeCollection and EncodeProperty call one another, so
 * nested collections come out in one string; an empty string from EncodeValue or EncodeProperty
 * means there is nothing to write. UpdateResourceSize depends on the final length of the data and
 * so belongs after all other changes.
 */
#include "FormBinaryWriter.h"

#include <cmath>
#include <cstring>

#include "CodePages.h"

namespace vcl::formfile {

namespace {

void AppendUnsigned(std::string& out, std::uint64_t value, std::size_t bytes)
{
    // Lowest byte first: 0x1234 in two bytes gives 34 12. Higher bits beyond `bytes` are cut off,
    // which is what lets negative integers be passed as their two's complement.
    for (std::size_t i = 0; i < bytes; ++i)
        out += char((value >> (8 * i)) & 0xFF);
}

std::string Tagged(TBinaryTag tag)
{
    return std::string(1, char(tag));
}

// The 80-bit extended float of a double: exact, since every double is one.
std::string ExtendedBits(double value)
{
    // signbit rather than a comparison with zero, so that -0.0 keeps its sign.
    std::uint16_t sign = std::signbit(value) ? 0x8000 : 0;
    value = std::fabs(value);
    std::uint64_t mantissa = 0;
    int exponent = 0;
    if (std::isinf(value) || std::isnan(value)) {
        exponent = 0x7FFF;
        // The 80-bit format stores the leading one of the mantissa explicitly, so infinity has the
        // top bit set too. A NaN becomes the quiet NaN; its payload is not kept.
        mantissa = std::isnan(value) ? 0xC000000000000000u : 0x8000000000000000u;
    } else if (value != 0) {
        int binaryExponent = 0;
        double fraction
            = std::frexp(value, &binaryExponent); // value = fraction * 2^binaryExponent, fraction in [0.5, 1)
        mantissa = std::uint64_t(std::ldexp(fraction, 64));
        // The mantissa is read as 1.x, twice frexp's fraction, hence the -1; 16383 is the exponent
        // bias. For 1.0, frexp gives 0.5 and 1, so the mantissa is 0x8000000000000000 and the
        // exponent 16383.
        exponent = binaryExponent - 1 + 16383;
    }
    std::string out;
    AppendUnsigned(out, mantissa, 8);
    AppendUnsigned(out, std::uint16_t(sign | exponent), 2);
    return out;
}

std::string EncodeIdent(std::string_view name)
{
    return Tagged(TBinaryTag::Ident) + char(name.size()) + std::string(name);
}

std::string EncodeOrdinal(const TTypeInfo& type, std::int64_t v)
{
    // Boolean is recognised by the address of its type info and comes first, because it has tags
    // of its own instead of an identifier.
    if (&type == &TypeInfoBoolean())
        return Tagged(v ? TBinaryTag::True : TBinaryTag::False);
    if (type.Kind == TTypeKind::tkEnumeration && v >= 0 && v < std::int64_t(type.EnumNames.size()))
        return EncodeIdent(type.EnumNames[std::size_t(v)]);
    // Reached also by enumeration values outside the name table. The first constant with the value
    // wins; without one, the plain number is written.
    for (const auto& [name, value] : type.IdentConsts)
        if (value == v)
            return EncodeIdent(name);
    return EncodeBinaryInteger(v);
}

std::string EncodeSet(const TTypeInfo& type, std::int64_t mask)
{
    std::string out = Tagged(TBinaryTag::Set);
    // Bit i stands for name i: a mask of 5 writes names 0 and 2. The bound of 64 keeps the shift
    // within the width of the mask.
    for (std::size_t i = 0; i < type.EnumNames.size() && i < 64; ++i)
        if (mask & (std::int64_t(1) << i))
            out += char(type.EnumNames[i].size()) + type.EnumNames[i];
    // The terminator is added as a char; the literal "\0" would append nothing.
    return out + '\0';
}

std::string EncodeLines(const TStrings& lines, const TLayout& layout)
{
    std::string out = Tagged(TBinaryTag::List);
    for (const std::string& line : lines) {
        CheckWritableString(line, layout);
        out += EncodeBinaryString(line);
    }
    return out + '\0';
}

// Declared ahead because EncodeValue and EncodeCollection reach each other through EncodeProperty.
std::string EncodeCollection(const TCollection& collection, const TLayout& layout);

// The value of a target, with `oldTag` (a float's tag as read, or 0).
std::string EncodeValue(const TTarget& target, std::uint8_t oldTag, const TLayout& layout)
{
    // A target without a property stands for a list of strings.
    if (!target.Prop)
        return EncodeLines(*target.Lines, layout);
    const TPersistent& holder = *target.Holder;
    const TPropInfo& prop = *target.Prop;
    const TTypeInfo& type = *prop.PropType;
    switch (type.Kind) {
    case TTypeKind::tkString:
    case TTypeKind::tkLString:
    case TTypeKind::tkWString: {
        std::string value = prop.GetStr(holder);
        CheckWritableString(value, layout);
        return EncodeBinaryString(value);
    }
    case TTypeKind::tkMethod: {
        std::string handler = prop.GetStr(holder);
        // An event without a handler is written as nil, since the reader refuses an empty
        // identifier.
        return handler.empty() ? Tagged(TBinaryTag::Nil) : EncodeIdent(handler);
    }
    case TTypeKind::tkSet:
        return EncodeSet(type, prop.GetOrd(holder));
    case TTypeKind::tkEnumeration:
    case TTypeKind::tkInteger:
    case TTypeKind::tkInt64:
    case TTypeKind::tkChar:
    case TTypeKind::tkWChar:
        return EncodeOrdinal(type, prop.GetOrd(holder));
    case TTypeKind::tkFloat:
        // A float keeps the width it had in the file, so a Single stays a Single. With 0 or the
        // tag of another kind of value it becomes Extended, which holds every double exactly.
        return EncodeBinaryFloat(prop.GetFloat(holder),
            IsFloatTag(TBinaryTag(oldTag)) ? TBinaryTag(oldTag) : TBinaryTag::Extended);
    case TTypeKind::tkClass:
        if (target.Collection)
            return EncodeCollection(*target.Collection, layout);
        break;
    case TTypeKind::tkUnknown:
        break;
    }
    return {};
}

std::string EncodeProperty(TPersistent& host, const TPublishedPath& path, const TLayout& layout)
{
    std::optional<TTarget> target = Resolve(host, path.Path);
    // The formatted text is thrown away; the call just tests whether the target has a value to
    // write.
    if (!target || !FormatValue(*target, CanonicalLayout))
        return {};
    std::string value = EncodeValue(*target, 0, layout);
    // The name goes out only together with a value, as a name alone would make the reader take the
    // next bytes for its tag.
    return value.empty() ? std::string() : EncodeShortString(path.Path, layout) + value;
}

std::string EncodeCollection(const TCollection& collection, const TLayout& layout)
{
    std::string out = Tagged(TBinaryTag::Collection);
    for (int i = 0; i < collection.Count(); ++i) {
        TCollectionItem& item = *collection.Items(i);
        // An item has no order number, which ReadCollection treats as optional. One without
        // properties to write is a list tag and a zero byte.
        out += Tagged(TBinaryTag::List);
        for (const TPublishedPath& path : ListPublished(item))
            out += EncodeProperty(item, path, layout);
        out += '\0';
    }
    return out + '\0';
}

class TBinarySyntax : public TFormSyntax {
public:
    explicit TBinarySyntax(std::string_view data)
        : FData(data)
    {
    }
    TProduceBytes Value(const TTarget& target, const TPropNode& prop, const TLayout& layout) const override
    {
        // EqualsEnd is the offset of the old value's tag, so FData must be the same bytes the
        // nodes were read from.
        return Bytes(EncodeValue(target, std::uint8_t(FData[prop.EqualsEnd]), layout));
    }
    std::string Collection(const TCollection& collection, const TLayout& layout) const override
    {
        return EncodeCollection(collection, layout);
    }
    std::string Property(TPersistent& host, const TPublishedPath& path, const TLayout& layout) const override
    {
        return EncodeProperty(host, path, layout);
    }
    std::string Insertion(const TAnchor&, const std::string& property, const TLayout&) const override
    {
        // Binary properties need no line breaks or indentation around them, so the bytes go in
        // unchanged.
        return property;
    }
    TPatch Rename(const TObjectNode& node, const std::string& name, const TLayout& layout) const override
    {
        // The range covers the length byte and the old name: for "Button1" at offset 50 it is 50
        // to 58. The length as read is used because it is the one that matches the file.
        return { node.NameBegin, node.NameBegin + 1 + node.NameAsRead.size(),
            Bytes(EncodeShortString(name, layout)) };
    }

private:
    std::string_view FData;
};

} // namespace

std::unique_ptr<TFormSyntax> MakeBinarySyntax(std::string_view data)
{
    // The syntax object holds a view, so `data` must outlive it.
    return std::make_unique<TBinarySyntax>(data);
}

std::string EncodeBinaryString(std::string_view value, std::optional<int> codePage)
{
    std::size_t utf16Units = 0;
    bool ascii = true;
    bool utf8 = true;
    for (std::size_t i = 0; i < value.size();) {
        char32_t cp = 0;
        std::size_t n = DecodeUtf8(value, i, cp);
        if (n == 0) {
            utf8 = false;
            break;
        }
        ascii = ascii && cp < 0x80;
        utf16Units += cp >= 0x10000 ? 2 : 1;
        i += n;
    }
    // Plain ASCII reads the same in either form, and bytes that are not valid UTF-8 are passed
    // through as they are.
    if (ascii || !utf8)
        return EncodeByteString(value);
    // A character may take more bytes in the code page (GB18030) than in UTF-8.
    if (codePage)
        if (std::optional<std::string> bytes = Utf8ToCodePage(value, *codePage);
            bytes && bytes->size() <= MaxFormStringLength)
            return EncodeByteString(*bytes);
    std::string out;
    // Takes the shorter Unicode form, UTF-16 on a tie. "aé" is 3 bytes against 4 and goes out as
    // UTF-8; "é" alone is 2 against 2 and goes out wide.
    if (value.size() < 2 * utf16Units) {
        out = Tagged(TBinaryTag::Utf8String);
        AppendUnsigned(out, value.size(), 4);
        return out + std::string(value);
    }
    out = Tagged(TBinaryTag::WString);
    // The count is in 16-bit units, not bytes or characters; a surrogate pair counts as two.
    AppendUnsigned(out, utf16Units, 4);
    for (std::size_t i = 0; i < value.size();) {
        char32_t cp = 0;
        // The first pass has shown the text to be valid, so the decoder returns at least 1 and the
        // loop moves on.
        i += DecodeUtf8(value, i, cp);
        if (cp >= 0x10000) {
            // U+1F600 less 0x10000 is 0xF600: its upper bits, 0x3D, give D83D and its low ten,
            // 0x200, give DE00.
            AppendUnsigned(out, 0xD800 + ((cp - 0x10000) >> 10), 2);
            AppendUnsigned(out, 0xDC00 + ((cp - 0x10000) & 0x3FF), 2);
        } else {
            AppendUnsigned(out, cp, 2);
        }
    }
    return out;
}

std::string EncodeByteString(std::string_view bytes)
{
    // 255 is the most a one-byte count can hold; from 256 bytes on, the four-byte form is needed.
    bool shortString = bytes.size() <= 255;
    std::string out = Tagged(shortString ? TBinaryTag::String : TBinaryTag::LString);
    AppendUnsigned(out, bytes.size(), shortString ? 1 : 4);
    return out + std::string(bytes);
}

std::string EncodeBinaryFloat(double value, TBinaryTag tag)
{
    std::string out = Tagged(tag);
    switch (tag) {
    case TBinaryTag::Single: {
        float single = float(value);
        std::uint32_t bits;
        std::memcpy(&bits, &single, sizeof bits);
        AppendUnsigned(out, bits, 4);
        return out;
    }
    case TBinaryTag::Currency:
        // Currency is stored as an integer count of ten-thousandths, so 1.5 becomes 15000; further
        // decimals are rounded.
        AppendUnsigned(out, std::uint64_t(std::llround(value * 10000)), 8);
        return out;
    case TBinaryTag::Double:
    case TBinaryTag::Date: {
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        AppendUnsigned(out, bits, 8);
        return out;
    }
    default:
        // Starts again with the Extended tag instead of using `out`, so that a tag not handled
        // above cannot end up before an 80-bit value.
        return Tagged(TBinaryTag::Extended) + ExtendedBits(value);
    }
}

std::string EncodeBinaryData(std::string_view bytes)
{
    std::string out = Tagged(TBinaryTag::Binary);
    AppendUnsigned(out, bytes.size(), 4);
    return out + std::string(bytes);
}

std::string EncodeBinaryInteger(std::int64_t value)
{
    std::string out;
    // The narrowest width that holds the value is chosen: 127 takes one byte, 200 takes an Int16
    // with the bytes C8 00.
    if (value >= INT8_MIN && value <= INT8_MAX) {
        out = Tagged(TBinaryTag::Int8);
        AppendUnsigned(out, std::uint64_t(value), 1);
    } else if (value >= INT16_MIN && value <= INT16_MAX) {
        out = Tagged(TBinaryTag::Int16);
        AppendUnsigned(out, std::uint64_t(value), 2);
    } else if (value >= INT32_MIN && value <= INT32_MAX) {
        out = Tagged(TBinaryTag::Int32);
        AppendUnsigned(out, std::uint64_t(value), 4);
    } else {
        out = Tagged(TBinaryTag::Int64);
        AppendUnsigned(out, std::uint64_t(value), 8);
    }
    return out;
}

std::string EncodeShortString(std::string_view value, const TLayout& layout)
{
    // The length has a single byte; a longer value would wrap it and put the reader out of step,
    // so it is refused.
    if (value.size() > 255)
        throw EFormFileError(layout.FileName ? *layout.FileName : std::string(), 0, 0,
            "cannot write " + layout.Subject + ": longer than 255 bytes");
    return char(value.size()) + std::string(value);
}

void UpdateResourceSize(std::string& data, const TBinaryLayout& layout)
{
    // npos means the file has no size field to update.
    if (layout.SizeField == std::string::npos)
        return;
    std::string size;
    // The size counts what follows the four-byte field: with 100 bytes of data and the field at
    // 10, it is 86. Replacing four bytes by four leaves other offsets as they were.
    AppendUnsigned(size, data.size() - layout.SizeField - 4, 4);
    data.replace(layout.SizeField, 4, size);
}

} // namespace vcl::formfile
