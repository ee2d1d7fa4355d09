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

// True when the bytes are well-formed UTF-8 (plain ASCII included).
bool is_valid_utf8(std::string_view text);
bool is_plain_ascii(std::string_view text);
// The byte count of the well-formed UTF-8 character at text[pos], 0 when
// none starts there.
size_t utf8_sequence_length(std::string_view text, size_t pos);

// Converts UTF-8 that must keep every character: false when a character
// has no CP932 form, with bad_offset the byte offset of the first such
// character in utf8 (cp932 then holds what came before it).
bool utf8_to_cp932_exact(std::string_view utf8, std::string& cp932, size_t& bad_offset);

// A name from the file system or the command line in CP932: UTF-8 names are
// converted, anything else is taken as Shift-JIS already. False when a
// UTF-8 name holds a character with no CP932 form.
bool file_name_to_cp932(std::string_view name, std::string& cp932);

}  // namespace platform
