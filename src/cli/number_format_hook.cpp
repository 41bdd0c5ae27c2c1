// SPDX-License-Identifier: MIT
// The fortified snprintf of the C library, which cairo (built with
// _FORTIFY_SOURCE) calls for each number it writes into a PDF: defined in
// the program, it comes first for every library the program loads. The
// plain number conversions take the fast path of number_format.h; every
// other call, and every case that path does not take, goes on to the C
// library exactly as it would have.
#include <cstdarg>
#include <cstddef>

#include "cli/number_format.h"

extern "C" {

// The C library's own checked functions, which this one stands before.
[[noreturn]] void __chk_fail();
int __vsnprintf_chk(char* s, size_t maxlen, int flag, size_t slen, const char* format, va_list ap);

int __snprintf_chk(char* s, size_t maxlen, int flag, size_t slen, const char* format, ...) {
  // The buffer is said to be smaller than snprintf may write: the check the
  // fortified call exists for.
  if (slen < maxlen)
    __chk_fail();
  va_list ap;
  va_start(ap, format);
  va_list copy;
  va_copy(copy, ap);
  int length = wyn::FormatNumberFast(s, maxlen, format, copy);
  va_end(copy);
  if (length < 0)
    length = __vsnprintf_chk(s, maxlen, flag, slen, format, ap);
  va_end(ap);
  return length;
}

} // extern "C"
