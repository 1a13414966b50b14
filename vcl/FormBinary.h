// The binary form format as the platform's streaming writes it: the value
// tags, the signature and the resource header older IDEs put before it, and
// a cursor that reads the bytes with every length checked against the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FormFiles.h"

namespace vcl::formfile {

// The platform's TValueType: the byte before every value.
enum class TBinaryTag : std::uint8_t {
    Null = 0, // ends a list, a collection, a property list or a child list
    List = 1,
    Int8 = 2,
    Int16 = 3,
    Int32 = 4,
    Extended = 5, // 80-bit float
    String = 6, // length byte, bytes
    Ident = 7, // length byte, bytes
    False = 8,
    True = 9,
    Binary = 10, // 32-bit length, bytes
    Set = 11, // identifiers, each with a length byte, ended by an empty one
    LString = 12, // 32-bit length, bytes
    Nil = 13,
    Collection = 14,
    Single = 15,
    Currency = 16, // 64-bit integer, 10000ths
    Date = 17, // double
    WString = 18, // 32-bit length in UTF-16 units, UTF-16LE
    Int64 = 19,
    Utf8String = 20, // 32-bit length, bytes
    Double = 21,
};
inline constexpr std::uint8_t LastBinaryTag = 21;

inline constexpr std::string_view BinaryFormSignature = "TPF0";
// An object's optional first byte: 0xF0 with these flags in its low half.
inline constexpr std::uint8_t BinaryPrefixMask = 0xF0;
inline constexpr std::uint8_t BinaryFlagInherited = 1;
inline constexpr std::uint8_t BinaryFlagChildPos = 2;
inline constexpr std::uint8_t BinaryFlagInline = 4;
// The 16-bit resource header of RT_RCDATA (type 0xFF 0x0A 0x00), then a
// NUL-ended name, 2 bytes of memory flags and the 32-bit size of the data.
inline constexpr std::string_view ResourceHeaderType { "\xFF\x0A\x00", 3 };

// A currency is a 64-bit count of ten-thousandths; through a double (the
// text's float) it comes back exactly up to this many.
inline constexpr double MaxExactCurrency = 0x1p50;

bool IsIntegerTag(TBinaryTag tag);
bool IsFloatTag(TBinaryTag tag);

// Whether `data` is a binary form (bare or resource-wrapped) by its first bytes.
bool IsBinaryForm(std::string_view data);

// Where the form's data lies in a binary file: after the resource header
// when there is one.
struct TBinaryLayout {
    std::size_t DataBegin = 0; // the signature
    std::size_t SizeField = std::string::npos; // the resource header's size, when wrapped
};

// Reads bytes from `data` for a reader of a binary form; every error is an
// EFormFileError naming the file and the byte offset.
class TBinaryCursor {
public:
    TBinaryCursor(std::string_view data, const std::string& fileName);

    std::size_t Pos() const { return FPos; }
    void Seek(std::size_t pos) { FPos = pos; }
    std::size_t Size() const { return FData.size(); }
    bool AtEnd() const { return FPos == FData.size(); }

    EFormFileError ErrorAt(std::size_t offset, const std::string& text) const;
    [[noreturn]] void Fail(std::size_t offset, const std::string& text) const { throw ErrorAt(offset, text); }

    std::uint8_t PeekByte() const;
    std::uint8_t ReadByte();
    std::uint64_t ReadUnsigned(std::size_t bytes); // little-endian
    // `count` bytes; EFormFileError when fewer remain (nothing is allocated first).
    std::string_view ReadBytes(std::size_t count, std::size_t at);
    // A length byte and as many bytes.
    std::string ReadShortString();
    // A string of `lengthBytes` bytes of length and the bytes, within
    // MaxFormStringLength; `at` is its tag, named in errors.
    std::string ReadCountedString(std::size_t lengthBytes, std::size_t at);
    // A byte string's bytes as text of Windows code page `codePage` (0: the
    // bytes as they are), in UTF-8; EFormFileError at `at`, its tag, where
    // they are not text in it.
    std::string CodePageText(std::string bytes, int codePage, std::size_t at) const;
    // A wide string (32-bit length in UTF-16 units, UTF-16LE) as UTF-8; a
    // surrogate pair is joined, an unpaired one is an error.
    std::string ReadWideString(std::size_t at);
    // Binary data: a 32-bit length and the bytes (bounded by the file only).
    std::string_view ReadBinaryData(std::size_t at);
    // The number after an integer tag (Int8, Int16, Int32, Int64).
    std::int64_t ReadIntegerOf(TBinaryTag tag);
    // The number after a float tag (Extended, Single, Double, Currency, Date).
    double ReadFloatOf(TBinaryTag tag);
    // The resource header, if any, and the signature.
    TBinaryLayout ReadStart();

private:
    std::string_view FData;
    const std::string& FFileName;
    std::size_t FPos = 0;
};

} // namespace vcl::formfile
