/*
 * Hands characters straight to a C stream and turns a failed write or flush into EOutputError. No
 * put area is set up, so single characters arrive at overflow; any buffering is the C stream's,
 * and an error may first show at sync.
 */
#include "StandardOutput.h"

#include <cerrno>
#include <string>
#include <system_error>

namespace xktcli {

namespace {

[[noreturn]] void RaiseWriteError(int error)
{
    // A C library that sets no errno on a failed write still gets a reason.
    throw EOutputError("cannot write to standard output: "
        + (error ? std::generic_category().message(error) : std::string("the write failed")));
}

} // namespace

TStandardOutput::int_type TStandardOutput::overflow(int_type c)
{
    // Here eof means there is no character to write; not_eof is returned because eof itself would
    // signal failure.
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    // Cleared so that an errno left by an earlier call is not given as the reason.
    errno = 0;
    if (std::fputc(traits_type::to_char_type(c), FStream) == EOF)
        RaiseWriteError(errno);
    return c;
}

std::streamsize TStandardOutput::xsputn(const char* s, std::streamsize n)
{
    errno = 0;
    if (std::fwrite(s, 1, static_cast<std::size_t>(n), FStream) != static_cast<std::size_t>(n))
        RaiseWriteError(errno);
    return n;
}

int TStandardOutput::sync()
{
    errno = 0;
    if (std::fflush(FStream) != 0)
        RaiseWriteError(errno);
    return 0;
}

} // namespace xktcli
