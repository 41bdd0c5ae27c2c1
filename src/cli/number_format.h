// SPDX-License-Identifier: MIT
// cairo writes every number of a PDF page through snprintf: "%f", and for
// those below 0.1 "%.18f" and then "%.*f" again, each of which costs glibc
// thousands of instructions. On a page of the connections list that is a
// fifth of what the whole page costs. The command-line tool therefore puts
// a fast path in front of the fortified snprintf that cairo calls
// (number_format_hook.cpp): these plain conversions are made with
// std::to_chars, which gives the very characters printf gives (both round
// the exact binary value correctly, ties to even), and every other format
// goes to glibc as before.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace wyn {

// As vsnprintf(s, maxlen, format, ap) when format is exactly "%d", "%f",
// "%.Nf" (N of one or two digits) or "%.*f", the locale's decimal point is
// '.' and rounding is to nearest (not finite: "nan", "inf", with a minus
// sign as glibc writes them): returns the
// length of the whole text and writes as much as fits with its terminating
// zero. Returns -1, having written nothing, for any other case; ap may have
// been read from then, so the caller gives a copy of its arguments.
int FormatNumberFast(char* s, size_t maxlen, const char* format, va_list ap);

} // namespace wyn
