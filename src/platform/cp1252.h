// SPDX-License-Identifier: MIT
// The program keeps its texts as Windows-1252 bytes (the pound sign is 0xA3);
// these convert at the edges where Unicode is needed.
#pragma once

#include <string>
#include <string_view>

namespace wyn {

// Unicode code point of one Windows-1252 byte. The five bytes the code page
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of
// the same value.
char32_t Cp1252ToUnicode(unsigned char byte);

// Windows-1252 byte for a code point, or '?' when the code page cannot hold it.
char UnicodeToCp1252(char32_t codePoint);

std::string Cp1252ToUtf8(std::string_view text);

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF) to
// Windows-1252 in out, '?' for what the code page cannot hold. Returns false
// when text is not such UTF-8; out then holds the part before the fault.
bool Utf8ToCp1252(std::string_view text, std::string& out);

// A file name, which the system keeps as bytes, as UTF-8 text: the name
// itself where it is UTF-8 (as it is on every desktop today); a byte that
// is not part of UTF-8 is read as Windows-1252, the code page of the bills,
// or as U+FFFD where that code page has no character for it.
std::string FileNameToUtf8(std::string_view bytes);

} // namespace wyn
