// What the round-trip tests of saves compare: slot files without their date
// and time, and whole screens by a hash; and a save put in its slot alone.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/picture.h"
#include "support/audio_writers.h"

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

// Whether two slot files are equal but for their date and time; else where
// they first differ.
inline ::testing::AssertionResult same_save_but_for_date(const std::vector<uint8_t>& one,
                                                        const std::vector<uint8_t>& other) {
  const std::vector<uint8_t> kept_one = without_save_date(one);
  const std::vector<uint8_t> kept_other = without_save_date(other);
  if (kept_one == kept_other) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << first_save_difference(kept_one, kept_other);
}

// The save alone in its slot file's folder, as in a fresh install that made
// only this save.
inline bool put_save_alone(const std::filesystem::path& slot_file, const std::vector<uint8_t>& save) {
  std::filesystem::remove_all(slot_file.parent_path());
  std::filesystem::create_directories(slot_file.parent_path());
  return write_bytes(slot_file.string(), save);
}

// A hash of every pixel of the picture (FNV-1a, alpha left out).
inline uint64_t screen_hash(const kit::BackBuffer& screen) {
  uint64_t hash = 14695981039346656037ull;
  const size_t pixels = static_cast<size_t>(screen.width) * static_cast<size_t>(screen.height);
  for (size_t i = 0; i < pixels; ++i) hash = (hash ^ (screen.pixels[i] | 0xFF000000u)) * 1099511628211ull;
  return hash;
}

}  // namespace test_support
