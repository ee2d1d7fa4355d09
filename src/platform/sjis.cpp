#include "platform/sjis.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>

#include "base/little_endian.h"

namespace platform {

namespace {

// One iconv converter per direction, opened on first use and kept for the
// run (opening a converter loads tables, so it is not done per call).
class Converter {
 public:
  Converter(const char* to, const char* from, std::string replacement)
      : handle_(iconv_open(to, from)), replacement_(std::move(replacement)) {}
  ~Converter() {
    if (usable()) iconv_close(handle_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts the whole input, stopping at the first sequence that does not
  // convert: false, with its byte offset in bad_offset.
  bool convert_exact(std::string_view input, std::string& output, size_t& bad_offset) {
    output.clear();
    if (!usable()) return false;
    iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    std::string buffer(input.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(input.data());
    size_t in_left = input.size();
    char* out = buffer.data();
    size_t out_left = buffer.size();
    const bool converted = iconv(handle_, &in, &in_left, &out, &out_left) != static_cast<size_t>(-1) &&
                           iconv(handle_, nullptr, nullptr, &out, &out_left) != static_cast<size_t>(-1);
    output.assign(buffer.data(), buffer.size() - out_left);
    bad_offset = input.size() - in_left;
    return converted && in_left == 0;
  }

  // Converts the whole input; a sequence that does not convert becomes '?'
  // in the output and is skipped by skip_length(input, pos) bytes.
  template <typename SkipFn>
  std::string convert(std::string_view input, SkipFn skip_length) {
    std::string output;
    if (!usable()) return output;
    iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    output.resize(input.size() * 4 + 16);
    char* in = const_cast<char*>(input.data());
    size_t in_left = input.size();
    size_t written = 0;
    while (in_left > 0) {
      char* out = output.data() + written;
      size_t out_left = output.size() - written;
      size_t result = iconv(handle_, &in, &in_left, &out, &out_left);
      written = output.size() - out_left;
      if (result != static_cast<size_t>(-1)) break;
      if (errno == E2BIG) {
        output.resize(output.size() * 2);
        continue;
      }
      // EILSEQ or EINVAL: replace the bad character and go on after it.
      size_t pos = input.size() - in_left;
      size_t skip = std::min(skip_length(input, pos), in_left);
      in += skip;
      in_left -= skip;
      append_replacement(output, written);
      iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    }
    output.resize(written);
    return output;
  }

 private:
  bool usable() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

  void append_replacement(std::string& output, size_t& written) {
    if (written + replacement_.size() > output.size()) output.resize(output.size() * 2 + replacement_.size());
    output.replace(written, replacement_.size(), replacement_);
    written += replacement_.size();
  }

  iconv_t handle_;
  std::string replacement_;
};

// A CP932 character that did not convert: a lead byte takes its trail byte
// with it only when that byte can be a trail byte.
size_t bad_cp932_length(std::string_view text, size_t pos) {
  if (pos + 1 >= text.size() || !is_sjis_lead_byte(static_cast<unsigned char>(text[pos]))) return 1;
  unsigned char trail = static_cast<unsigned char>(text[pos + 1]);
  return (trail >= 0x40 && trail <= 0xFC && trail != 0x7F) ? 2 : 1;
}

// A UTF-8 sequence that did not convert: its lead byte and the
// continuation bytes that follow it, up to the length the lead byte gives.
size_t bad_utf8_length(std::string_view text, size_t pos) {
  unsigned char byte = static_cast<unsigned char>(text[pos]);
  size_t expected = 1;
  if (byte >= 0xC2 && byte <= 0xDF) expected = 2;
  if (byte >= 0xE0 && byte <= 0xEF) expected = 3;
  if (byte >= 0xF0 && byte <= 0xF4) expected = 4;
  size_t length = 1;
  while (length < expected && pos + length < text.size() &&
         (static_cast<unsigned char>(text[pos + length]) & 0xC0) == 0x80)
    ++length;
  return length;
}

Converter& cp932_to_utf8_converter() {
  static Converter converter("UTF-8", "CP932", "?");
  return converter;
}

Converter& utf8_to_cp932_converter() {
  static Converter converter("CP932", "UTF-8", "?");
  return converter;
}

Converter& cp932_to_utf32_converter() {
  static Converter converter("UTF-32LE", "CP932", std::string("?\0\0\0", 4));
  return converter;
}

}  // namespace

bool is_sjis_lead_byte(unsigned char byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

size_t sjis_char_length(std::string_view text, size_t pos) {
  if (pos + 1 < text.size() && is_sjis_lead_byte(static_cast<unsigned char>(text[pos]))) return 2;
  return 1;
}

void sjis_upper_in_place(char* text, size_t size) {
  for (size_t pos = 0; pos < size; ++pos) {
    const char c = text[pos];
    if (c >= 'a' && c <= 'z') {
      text[pos] = static_cast<char>(c - 'a' + 'A');
    } else if (is_sjis_lead_byte(static_cast<unsigned char>(c))) {
      ++pos;  // its trail byte is never folded
    }
  }
}

std::string sjis_upper(std::string_view text) {
  std::string result(text);
  sjis_upper_in_place(result.data(), result.size());
  return result;
}

bool sjis_equal_nocase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && sjis_upper(a) == sjis_upper(b);
}

std::string cp932_to_utf8(std::string_view cp932) {
  return cp932_to_utf8_converter().convert(cp932, bad_cp932_length);
}

std::string utf8_to_cp932(std::string_view utf8) {
  return utf8_to_cp932_converter().convert(utf8, bad_utf8_length);
}

std::u32string cp932_to_utf32(std::string_view cp932) {
  std::string bytes = cp932_to_utf32_converter().convert(cp932, bad_cp932_length);
  std::u32string result(bytes.size() / 4, U'\0');
  for (size_t i = 0; i < result.size(); ++i) {
    result[i] = read_le32(reinterpret_cast<const uint8_t*>(bytes.data() + i * 4));
  }
  return result;
}

bool is_plain_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The byte count of the well-formed UTF-8 sequence at text[pos] (no
// overlong forms, no surrogates, nothing past U+10FFFF), 0 when there is none.
size_t utf8_sequence_length(std::string_view text, size_t pos) {
  const auto byte = [&](size_t i) { return pos + i < text.size() ? static_cast<unsigned char>(text[pos + i]) : 0; };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  if (lead >= 0xE0 && lead <= 0xEF) length = 3;
  if (lead >= 0xF0 && lead <= 0xF4) length = 4;
  if (lead == 0xE0) low = 0xA0;
  if (lead == 0xED) high = 0x9F;
  if (lead == 0xF0) low = 0x90;
  if (lead == 0xF4) high = 0x8F;
  if (length == 0 || byte(1) < low || byte(1) > high) return 0;
  for (size_t i = 2; i < length; ++i)
    if ((byte(i) & 0xC0) != 0x80) return 0;
  return length;
}

bool is_valid_utf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const size_t length = utf8_sequence_length(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

bool utf8_to_cp932_exact(std::string_view utf8, std::string& cp932, size_t& bad_offset) {
  return utf8_to_cp932_converter().convert_exact(utf8, cp932, bad_offset);
}

bool file_name_to_cp932(std::string_view name, std::string& cp932) {
  if (is_plain_ascii(name) || !is_valid_utf8(name)) {
    cp932 = name;
    return true;
  }
  size_t bad_offset = 0;
  return utf8_to_cp932_exact(name, cp932, bad_offset);
}

}  // namespace platform
