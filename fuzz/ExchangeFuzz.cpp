// The exchange with translators' tools: the XLIFF and PO readers take any
// bytes and either give units or refuse with an EExchangeError; and a text
// that EncodeStoredText accepts reads back as that text with its charset.
//
// Input: a choice byte. 0: the rest is XLIFF; 1: the rest is a PO file;
// otherwise a unit kind from the choice, then the text (the rest).
#include <filesystem>
#include <fstream>
#include <random>
#include <unordered_set>

#include "FuzzSupport.h"
#include "exchange/ExchangeErrors.h"
#include "exchange/ExchangeText.h"
#include "exchange/PoFormat.h"
#include "exchange/XliffFormat.h"
#include "vcl/IniFiles.h"
#include "vcl/IniText.h"

using xktfuzz::Check;
using xktfuzz::Shown;

namespace {

void CheckUnits(const exchange::TExchangeFile& file, std::string_view input)
{
    for (const exchange::TTranslatedUnit& unit : file.Units) {
        Check(!unit.Context.empty(), "every unit read has a name", Shown(input));
        Check(vcl::IsUtf8Text(unit.Source) && vcl::IsUtf8Text(unit.Translation), "every text read is UTF-8",
            Shown(input));
    }
}

void ReadXliff(std::string_view bytes)
{
    try {
        const exchange::TExchangeFile file = exchange::ReadXliff(bytes, "in.xlf");
        CheckUnits(file, bytes);
        std::unordered_set<std::string> ids;
        for (const exchange::TTranslatedUnit& unit : file.Units)
            Check(ids.insert(vcl::IniNameKey(unit.Context)).second, "no two units read share an id",
                Shown(bytes));
    } catch (const exchange::EExchangeError&) {
    }
}

// The PO library reads files only: one per process, written anew each time.
void ReadPo(std::string_view bytes)
{
    static const std::filesystem::path path = std::filesystem::temp_directory_path()
        / ("xkt-exchange-fuzz-" + std::to_string(std::random_device()()) + ".po");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        Check(static_cast<bool>(out), "the fuzz input is written", path.string());
    }
    try {
        CheckUnits(exchange::ReadPo(path.string(), "in.po"), bytes);
    } catch (const exchange::EExchangeError&) {
    }
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

void EncodeText(std::uint8_t choice, std::string_view text)
{
    const exchange::TUnitKind kinds[]
        = { exchange::TUnitKind::FormCaption, exchange::TUnitKind::Entry, exchange::TUnitKind::ResString };
    const exchange::TUnitKind kind = kinds[(choice >> 1) % 3];
    const std::string tail
        = kind != exchange::TUnitKind::ResString && (choice & 8) ? "|" + std::to_string(choice) : "";
    std::string value;
    try {
        value = exchange::EncodeStoredText(text, kind, tail, "K");
    } catch (const exchange::EExchangeError&) {
        return;
    }
    const std::string shown = Shown(text) + " stored as " + Shown(value);
    Check(value.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos,
        "a stored value fits on one INI line", shown);
    const exchange::TStoredText read = exchange::DecodeStoredText(value, kind);
    Check(read.Text == text, "an accepted text reads back", shown);
    // A text holding "|" is stored with a suffix, "|" when it had none.
    Check(read.CharsetTail == tail || (tail.empty() && read.CharsetTail == "|"),
        "the charset part reads back", shown);
    Check(exchange::EncodeStoredText(text, kind, read.CharsetTail, "K") == value,
        "stored again with the charset part read, the value stays as it is", shown);
}

} // namespace

// libgettextpo keeps some of what reading a PO file allocates for the life
// of the process; the leak checker is told so, for that library only.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libgettextpo.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    xktfuzz::TInput input(data, size);
    const std::uint8_t choice = input.Byte();
    const std::string_view rest = input.Rest();
    if (choice == 0)
        ReadXliff(rest);
    else if (choice == 1)
        ReadPo(rest);
    else
        EncodeText(choice, rest);
    return 0;
}
