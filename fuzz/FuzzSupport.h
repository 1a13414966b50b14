// Helpers of the fuzz targets: reading an input as a stream of choices, and
// failing an invariant loudly enough for libFuzzer and the corpus replay.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace xktfuzz {

// A broken invariant: tells which and why, then aborts, which libFuzzer
// reports as a crash with the input that caused it.
inline void Check(bool holds, std::string_view invariant, const std::string& detail = {})
{
    if (holds)
        return;
    std::fprintf(stderr, "invariant broken: %.*s\n%s\n", static_cast<int>(invariant.size()), invariant.data(),
        detail.c_str());
    std::abort();
}

// With XKT_FUZZ_TRACE set, a target tells what it does with an input, for
// working out what a failing input means.
inline void Trace(const std::string& line)
{
    static const bool tracing = std::getenv("XKT_FUZZ_TRACE") != nullptr;
    if (tracing)
        std::fprintf(stderr, "%s\n", line.c_str());
}

// The input read front to back; past its end every read gives zeros, so a
// short input is still a valid (short) sequence of choices.
class TInput {
public:
    TInput(const std::uint8_t* data, std::size_t size)
        : FData(reinterpret_cast<const char*>(data), size)
    {
    }

    bool Empty() const { return FData.empty(); }

    std::uint8_t Byte()
    {
        if (FData.empty())
            return 0;
        std::uint8_t b = static_cast<std::uint8_t>(FData.front());
        FData.remove_prefix(1);
        return b;
    }

    std::string_view Bytes(std::size_t count)
    {
        std::string_view taken = FData.substr(0, count);
        FData.remove_prefix(taken.size());
        return taken;
    }

    std::string_view Rest() { return Bytes(FData.size()); }

private:
    std::string_view FData;
};

// Shows bytes with their control characters escaped, for failure details.
inline std::string Shown(std::string_view bytes)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (char c : bytes) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7F || c == '"' || c == '\\')
            out += { '\\', 'x', Hex[u >> 4], Hex[u & 15] };
        else
            out += c;
    }
    return out + "\"";
}

} // namespace xktfuzz
