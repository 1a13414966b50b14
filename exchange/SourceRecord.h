// The record of the source texts that translations were made from, kept in
// the language file in a section whose name has no ".": language discovery
// and the component never read it, so the file means to them what it meant.
// One key per translated unit, "LANGUAGE.CONTEXT" (the unit's context as
// exports name it), valued "FINGERPRINT SOURCELANGUAGE".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vcl/IniFiles.h"

namespace exchange {

inline constexpr std::string_view SourceRecordSection = "XKTLangSourceTexts";

// 16 hexadecimal digits of the 64-bit FNV-1a hash of the text.
std::string SourceFingerprint(std::string_view text);

struct TSourceMark {
    std::string Fingerprint;
    std::string SourceLanguage;
};

std::string SourceRecordKey(std::string_view language, std::string_view context);
std::string SourceRecordValue(const TSourceMark& mark);

// The record as the file holds it now, read once.
class TSourceRecord {
public:
    explicit TSourceRecord(const vcl::TIniFile& ini);
    // The mark of the language's translation of the unit; none when the
    // record has none or the value is not one this tool writes.
    std::optional<TSourceMark> Find(std::string_view language, std::string_view context) const;
    // Each language and the source language its translations were made
    // from, once, in the order the record first names them.
    const std::vector<std::pair<std::string, std::string>>& LanguagePairs() const { return FPairs; }

private:
    std::unordered_map<std::string, std::string> FValues; // IniNameKey(key) -> value
    std::vector<std::pair<std::string, std::string>> FPairs;
};

} // namespace exchange
