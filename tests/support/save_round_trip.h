// What the round-trip tests of saves compare: slot files without their date
// and time, and whole screens by a hash.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/picture.h"

namespace test_support {

// A slot file without the date and time that open its title line (at
// offset 2, up to the line feed before the comment): two saves of the same
// game made at different times are then equal.
inline std::vector<uint8_t> without_save_date(std::vector<uint8_t> file) {
  constexpr size_t TITLE_AT = 2;
  if (file.size() <= TITLE_AT) return file;
  const auto feed = std::find(file.begin() + TITLE_AT, file.end(), uint8_t{'\n'});
  file.erase(file.begin() + TITLE_AT, feed);
  return file;
}

// Where two slot files first differ, for a failure message.
inline std::string first_save_difference(const std::vector<uint8_t>& one, const std::vector<uint8_t>& other) {
  const auto differ = std::mismatch(one.begin(), one.end(), other.begin(), other.end());
  return "sizes " + std::to_string(one.size()) + " and " + std::to_string(other.size()) + ", first differing byte " +
         std::to_string(differ.first - one.begin());
}

// A hash of every pixel of the picture (FNV-1a, alpha left out).
inline uint64_t screen_hash(const kit::BackBuffer& screen) {
  uint64_t hash = 14695981039346656037ull;
  const size_t pixels = static_cast<size_t>(screen.width) * static_cast<size_t>(screen.height);
  for (size_t i = 0; i < pixels; ++i) hash = (hash ^ (screen.pixels[i] | 0xFF000000u)) * 1099511628211ull;
  return hash;
}

}  // namespace test_support
