// The tool's standard output, through the C library's stdout, so that a
// write that fails ends the command instead of passing unnoticed.
#pragma once

#include <cstdio>
#include <streambuf>

#include "vcl/System.h"

namespace xktcli {

// Message "cannot write to standard output: REASON".
class EOutputError : public vcl::Exception {
public:
    using Exception::Exception;
};

// A stream buffer on a C stream that raises EOutputError, with the system's
// reason, when a write or a flush fails. An ostream on it whose exception
// mask has badbit lets the error through to the command's caller.
class TStandardOutput : public std::streambuf {
public:
    explicit TStandardOutput(std::FILE* stream = stdout)
        : FStream(stream)
    {
    }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

private:
    std::FILE* FStream;
};

} // namespace xktcli
