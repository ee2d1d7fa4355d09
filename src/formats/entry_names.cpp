#include "formats/entry_names.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/sjis.h"

namespace {

// Mixes the name eight bytes at a time; names are short, so this costs a few
// multiplications where a byte-wise hash would cost a chain of twenty.
uint64_t hash_name(std::string_view name) {
  constexpr uint64_t MULTIPLIER = 0x9E3779B97F4A7C15ull;
  uint64_t hash = name.size() * MULTIPLIER;
  size_t pos = 0;
  for (; pos + 8 <= name.size(); pos += 8) {
    uint64_t word;
    std::memcpy(&word, name.data() + pos, 8);
    hash = std::rotl((hash ^ word) * MULTIPLIER, 29);
  }
  uint64_t tail = 0;
  for (; pos < name.size(); ++pos) tail = tail << 8 | uint8_t(name[pos]);
  hash = (hash ^ tail) * MULTIPLIER;
  return hash ^ (hash >> 32);
}

}  // namespace

void EntryNames::reserve(size_t count, size_t bytes) {
  text_.reserve(bytes);
  ends_.reserve(count);
  // At most half the slots are used, so probe sequences stay short.
  const size_t slot_count = std::bit_ceil(std::max<size_t>(16, count * 2));
  if (slot_count > slots_.size()) {
    slots_.assign(slot_count, EMPTY_SLOT);
    for (size_t i = 0; i < size(); ++i) index_entry(i);
  }
}

void EntryNames::add_upper_cased(std::string_view name) {
  const size_t start = text_.size();
  text_.append(name);
  platform::sjis_upper_in_place(text_.data() + start, name.size());
  ends_.push_back(uint32_t(text_.size()));
  if (size() * 2 > slots_.size()) {
    reserve(size() * 2, text_.size() * 2);
  } else {
    index_entry(size() - 1);
  }
}

std::string_view EntryNames::view(size_t index) const {
  const size_t start = index == 0 ? 0 : ends_[index - 1];
  return std::string_view(text_).substr(start, ends_[index] - start);
}

bool EntryNames::operator==(const std::vector<std::string>& other) const {
  return std::equal(begin(), end(), other.begin(), other.end());
}

// Slots of a name in probe order start at its hash; an entry is only entered
// when no earlier entry of its name is found, so the first one wins.
void EntryNames::index_entry(size_t index) {
  const std::string_view name = view(index);
  for (size_t slot = hash_name(name) & slot_mask();; slot = (slot + 1) & slot_mask()) {
    const int32_t entry = slots_[slot];
    if (entry == EMPTY_SLOT) {
      slots_[slot] = int32_t(index);
      return;
    }
    if (view(size_t(entry)) == name) return;
  }
}

int EntryNames::find(std::string_view upper_name) const {
  if (slots_.empty()) return -1;
  for (size_t slot = hash_name(upper_name) & slot_mask();; slot = (slot + 1) & slot_mask()) {
    const int32_t entry = slots_[slot];
    if (entry == EMPTY_SLOT) return -1;
    if (view(size_t(entry)) == upper_name) return entry;
  }
}
