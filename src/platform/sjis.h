// Shift-JIS (CP932) text: lead-byte tests, character walking, upper-casing
// that folds only single-byte a-z, and conversion to and from UTF-8/UTF-32.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

bool is_sjis_lead_byte(unsigned char byte);
// Length in bytes (1 or 2) of the character starting at text[pos]; a lead
// byte at the very end counts as 1.
size_t sjis_char_length(std::string_view text, size_t pos);
// Upper-cases single-byte a-z only; trail bytes are never touched.
std::string sjis_upper(std::string_view text);
// The same, in place over size bytes.
void sjis_upper_in_place(char* text, size_t size);
// Case-insensitive comparison in the same sense as sjis_upper.
bool sjis_equal_nocase(std::string_view a, std::string_view b);

// Conversions; characters that do not convert become '?'.
std::string cp932_to_utf8(std::string_view cp932);
std::string utf8_to_cp932(std::string_view utf8);
std::u32string cp932_to_utf32(std::string_view cp932);

}  // namespace platform
