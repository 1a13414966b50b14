/*
 * Decodes the basic values of a binary form from a byte view, moving one shared position forward
 * as it reads. ReadStart is to be called while that position is still 0; it leaves it just after
 * the signature, where the tagged data begins. The value readers expect their tag to be consumed
 * already. Bounds are checked in PeekByte and ReadBytes, through which the other reads pass, and
 * failures throw with a byte offset. The cursor copies neither the data nor the file name, so both
 * must outlive it.
 */
#include "FormBinary.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "CodePages.h"

namespace vcl::formfile {

namespace {

double DoubleOfBits(std::uint64_t bits)
{
    double value;
    // Copying the bytes reinterprets them without breaking the aliasing rules, as a pointer cast
    // would.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

double SingleOfBits(std::uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The 80-bit extended float: 64-bit mantissa with its integer bit, 15-bit
// exponent biased by 16383, sign.
double ExtendedOfBits(std::uint64_t mantissa, std::uint16_t signAndExponent)
{
    int exponent = signAndExponent & 0x7FFF;
    bool negative = signAndExponent & 0x8000;
    double value;
    // The shift drops the integer bit, so only a zero fraction counts as infinity. Otherwise the
    // extra 63 undoes the mantissa's scale: 1.0 is stored as 2^63 with exponent 16383, and 2^63
    // times 2^-63 gives 1.
    if (exponent == 0x7FFF)
        value = (mantissa << 1) == 0 ? HUGE_VAL : std::nan("");
    else
        value = std::ldexp(double(mantissa), exponent - 16383 - 63);
    return negative ? -value : value;
}

bool IsHighSurrogate(std::uint32_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}

bool IsLowSurrogate(std::uint32_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

std::uint32_t Utf16Unit(std::string_view bytes, std::size_t i)
{
    // The casts to an unsigned byte prevent sign extension where char is signed. Bytes 3D D8 give
    // 0xD83D.
    return std::uint8_t(bytes[i]) | std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
}

} // namespace

bool IsIntegerTag(TBinaryTag tag)
{
    return tag == TBinaryTag::Int8 || tag == TBinaryTag::Int16 || tag == TBinaryTag::Int32
        || tag == TBinaryTag::Int64;
}

bool IsFloatTag(TBinaryTag tag)
{
    return tag == TBinaryTag::Extended || tag == TBinaryTag::Single || tag == TBinaryTag::Double
        || tag == TBinaryTag::Currency || tag == TBinaryTag::Date;
}

bool IsBinaryForm(std::string_view data)
{
    // substr shortens the range at the end of the data, so input shorter than a signature just
    // compares unequal.
    return data.substr(0, BinaryFormSignature.size()) == BinaryFormSignature
        || data.substr(0, ResourceHeaderType.size()) == ResourceHeaderType;
}

TBinaryCursor::TBinaryCursor(std::string_view data, const std::string& fileName)
    : FData(data)
    , FFileName(fileName)
{
}

EFormFileError TBinaryCursor::ErrorAt(std::size_t offset, const std::string& text) const
{
    return EFormFileError::AtOffset(FFileName, offset, text);
}

std::uint8_t TBinaryCursor::PeekByte() const
{
    if (FPos >= FData.size())
        Fail(FPos, "unexpected end of the file");
    return std::uint8_t(FData[FPos]);
}

std::uint8_t TBinaryCursor::ReadByte()
{
    std::uint8_t b = PeekByte();
    ++FPos;
    return b;
}

std::uint64_t TBinaryCursor::ReadUnsigned(std::size_t bytes)
{
    std::string_view raw = ReadBytes(bytes, FPos);
    std::uint64_t value = 0;
    // Runs from the last byte to the first, so 34 12 becomes 0x1234.
    for (std::size_t i = bytes; i-- > 0;)
        value = (value << 8) | std::uint8_t(raw[i]);
    return value;
}

std::string_view TBinaryCursor::ReadBytes(std::size_t count, std::size_t at)
{
    // Comparing with the remainder avoids the overflow FPos + count could have. It relies on FPos
    // not exceeding the size, which Seek leaves to its caller.
    if (count > FData.size() - FPos)
        Fail(at, "length " + std::to_string(count) + " goes beyond the end of the file");
    std::string_view bytes = FData.substr(FPos, count);
    FPos += count;
    return bytes;
}

std::string TBinaryCursor::ReadShortString()
{
    std::size_t at = FPos;
    std::size_t length = ReadByte();
    return std::string(ReadBytes(length, at));
}

std::string TBinaryCursor::ReadCountedString(std::size_t lengthBytes, std::size_t at)
{
    std::uint64_t length = ReadUnsigned(lengthBytes);
    if (length > MaxFormStringLength)
        Fail(at, "string longer than " + std::to_string(MaxFormStringLength) + " bytes");
    return std::string(ReadBytes(std::size_t(length), at));
}

std::string TBinaryCursor::CodePageText(std::string bytes, int codePage, std::size_t at) const
{
    // Bytes below 0x80 are taken as the same in every code page, so plain ASCII skips the
    // conversion.
    bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return std::uint8_t(c) < 0x80; });
    if (codePage == 0 || ascii)
        return bytes;
    try {
        return CodePageToUtf8(bytes, codePage);
    } catch (const ECodePageError& e) {
        Fail(at, e.Message());
    }
}

std::string TBinaryCursor::ReadWideString(std::size_t at)
{
    std::uint64_t units = ReadUnsigned(4);
    // Each unit takes two bytes, so half the limit applies, tested before the count is doubled.
    // The UTF-8 result may be longer than the bytes read.
    if (units > MaxFormStringLength / 2)
        Fail(at, "string longer than " + std::to_string(MaxFormStringLength) + " bytes");
    std::string_view bytes = ReadBytes(std::size_t(units) * 2, at);
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        std::uint32_t unit = Utf16Unit(bytes, i);
        // The i + 3 test makes sure both bytes of the following unit exist.
        if (IsHighSurrogate(unit) && i + 3 < bytes.size() && IsLowSurrogate(Utf16Unit(bytes, i + 2))) {
            // For D83D DE00 this is 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step below skips
            // the low unit just used.
            AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (Utf16Unit(bytes, i + 2) - 0xDC00));
            i += 2;
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            Fail(at, "unpaired surrogate " + std::to_string(unit));
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

std::string_view TBinaryCursor::ReadBinaryData(std::size_t at)
{
    std::uint64_t length = ReadUnsigned(4);
    return ReadBytes(std::size_t(length), at);
}

std::int64_t TBinaryCursor::ReadIntegerOf(TBinaryTag tag)
{
    switch (tag) {
    case TBinaryTag::Int8:
        // The narrow signed cast carries the sign into 64 bits: byte FF reads as -1.
        return std::int8_t(ReadUnsigned(1));
    case TBinaryTag::Int16:
        return std::int16_t(ReadUnsigned(2));
    case TBinaryTag::Int32:
        return std::int32_t(ReadUnsigned(4));
    default:
        return std::int64_t(ReadUnsigned(8));
    }
}

double TBinaryCursor::ReadFloatOf(TBinaryTag tag)
{
    switch (tag) {
    case TBinaryTag::Extended: {
        // Read in its own statement because the order in which function arguments are evaluated is
        // unspecified, and the mantissa precedes the exponent in the data.
        std::uint64_t mantissa = ReadUnsigned(8);
        return ExtendedOfBits(mantissa, std::uint16_t(ReadUnsigned(2)));
    }
    case TBinaryTag::Single:
        return SingleOfBits(std::uint32_t(ReadUnsigned(4)));
    case TBinaryTag::Currency:
        return double(std::int64_t(ReadUnsigned(8))) / 10000;
    // Double and Date share this layout. Any other tag would land here too, so callers test with
    // IsFloatTag first.
    default:
        return DoubleOfBits(ReadUnsigned(8));
    }
}

TBinaryLayout TBinaryCursor::ReadStart()
{
    TBinaryLayout layout;
    if (FData.substr(0, ResourceHeaderType.size()) == ResourceHeaderType) {
        FPos = ResourceHeaderType.size();
        // Skips the resource name including its NUL; if none comes, ReadByte fails at the end of
        // the data.
        while (ReadByte() != 0) { }
        ReadUnsigned(2);
        layout.SizeField = FPos;
        std::uint64_t size = ReadUnsigned(4);
        // The position is already past the size field, so the size must match the rest exactly,
        // and trailing bytes are an error as well.
        if (size != FData.size() - FPos)
            Fail(layout.SizeField,
                "resource size " + std::to_string(size) + " is not the " + std::to_string(FData.size() - FPos)
                    + " bytes that follow");
    }
    layout.DataBegin = FPos;
    if (FData.substr(FPos, BinaryFormSignature.size()) != BinaryFormSignature)
        Fail(FPos, "'TPF0' expected");
    FPos += BinaryFormSignature.size();
    return layout;
}

} // namespace vcl::formfile
