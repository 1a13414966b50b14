/*
 * Marks tie a translation to a fingerprint of its source text and to the source language. The
 * constructor loads the section into a map under normalized names, and Find splits and checks a
 * value when it is asked for. The constructor calls Find as it goes to gather the language pairs,
 * so a value has to be in the map before its pair is sought.
 */
#include "SourceRecord.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

namespace exchange {

namespace {

constexpr std::size_t FingerprintDigits = 16;

bool IsFingerprint(std::string_view text)
{
    return text.size() == FingerprintDigits
        && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

} // namespace

std::string SourceFingerprint(std::string_view text)
{
    std::uint64_t hash = 0xcbf29ce484222325u;
    // The bytes are taken unsigned, since a negative char would be sign-extended and flip the
    // hash's upper bits too.
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3u;
    }
    std::string digits(FingerprintDigits, '0');
    // The lowest four bits go to the last place, so leading zeros are kept and the length is
    // fixed.
    for (std::size_t i = FingerprintDigits; i-- > 0; hash >>= 4)
        digits[i] = "0123456789abcdef"[hash & 0xF];
    return digits;
}

std::string SourceRecordKey(std::string_view language, std::string_view context)
{
    return std::string(language) + "." + std::string(context);
}

std::string SourceRecordValue(const TSourceMark& mark)
{
    return mark.Fingerprint + " " + mark.SourceLanguage;
}

TSourceRecord::TSourceRecord(const vcl::TIniFile& ini)
{
    vcl::TStringList lines;
    ini.ReadSectionValues(std::string(SourceRecordSection), lines);
    std::unordered_set<std::string> pairs; // IniNameKey(language + "." + source)
    for (int i = 0; i < lines.Count(); ++i) {
        const std::string key = lines.Names(i);
        if (!FValues.emplace(vcl::IniNameKey(key), lines.ValueFromIndex(i)).second)
            continue;
        // "DE.Form1.Caption" gives "DE" and "Form1.Caption". Without a dot the language is the
        // whole key, and the min below keeps substr from starting past the end, which would throw.
        const std::string language = key.substr(0, key.find('.'));
        if (const std::optional<TSourceMark> mark
            = Find(language, key.substr(std::min(key.size(), language.size() + 1))))
            if (pairs.insert(vcl::IniNameKey(language + "." + mark->SourceLanguage)).second)
                FPairs.emplace_back(language, mark->SourceLanguage);
    }
}

std::optional<TSourceMark> TSourceRecord::Find(std::string_view language, std::string_view context) const
{
    auto it = FValues.find(vcl::IniNameKey(SourceRecordKey(language, context)));
    if (it == FValues.end())
        return std::nullopt;
    const std::string& value = it->second;
    const std::size_t space = value.find(' ');
    if (space == std::string::npos || !IsFingerprint(std::string_view(value).substr(0, space)))
        return std::nullopt;
    return TSourceMark { value.substr(0, space), value.substr(space + 1) };
}

} // namespace exchange
