// Parameter texts of scripts and data scripts: fields separated by ',' or
// ':', integers with '-' and '$' (hexadecimal); folder paths; the checksum
// of the system data file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Field n (from 0) of a parameter text; "" when the text has fewer fields.
// Leading blanks and tabs of the whole text are dropped, blanks inside a
// field are kept.
std::string get_param(std::string_view text, int n);
// As get_param, but "_EOL_" for a text of blanks and tabs alone or none, and
// past the last field.
std::string get_param_eol(std::string_view text, int n);
// Field n read by parse_integer; 0 past the last field.
int32_t get_param_number(std::string_view text, int n);
// Leading blanks, an optional '-', an optional '$' for hexadecimal, then
// digits up to the first other character; 0 when no digit comes first.
int32_t parse_integer(std::string_view text);
// The whole text as one integer: leading blanks, an optional '-', an
// optional '$' for hexadecimal, then at least one digit and nothing else.
// Nothing when the text is not such a number or does not fit 32 bits
// (hexadecimal up to 8 digits, which may set the sign bit). A '+' makes no
// number, since parse_integer reads "+7" as 0: the compiler warns of it.
std::optional<int32_t> parse_integer_strict(std::string_view text);
// The whole text as one integer as the utility library's string-to-integer
// conversion reads it, which the run-time readers of definition scripts
// use: as parse_integer_strict, and a '+' may stand where a '-' can.
std::optional<int32_t> string_to_integer(std::string_view text);

// Linux keeps one name per file, so a path is already in its long form.
std::string long_path_name(const std::string& path);
// Cuts the path at its first NUL; a trailing separator is kept, never added.
std::string normalize_dir_path(const std::string& path);

// CRC-32 update with the reflected polynomial 0xEDB88320, without the usual
// initial and final inversion.
uint32_t crc32_update(const uint8_t* bytes, size_t length, uint32_t value);
