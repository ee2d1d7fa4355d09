// The upper-cased entry names of one archive directory, kept back to back in
// one buffer, with an open-addressing index from a name to its first entry.
// Mounting fills it with a few allocations per archive, none per entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

class EntryNames {
 public:
  // Walks the names in directory order, each as a string of its own.
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::string;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string;

    const_iterator() = default;
    const_iterator(const EntryNames* names, size_t index) : names_(names), index_(index) {}
    std::string operator*() const { return (*names_)[index_]; }
    const_iterator& operator++() {
      ++index_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++index_;
      return before;
    }
    bool operator==(const const_iterator& other) const = default;

   private:
    const EntryNames* names_ = nullptr;
    size_t index_ = 0;
  };
  using iterator = const_iterator;
  using value_type = std::string;

  // Makes room for up to count names of bytes in all, and their index.
  void reserve(size_t count, size_t bytes);
  // Appends a name as it is given, then upper-cases it in the buffer.
  void add_upper_cased(std::string_view name);

  size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  std::string_view view(size_t index) const;
  std::string operator[](size_t index) const { return std::string(view(index)); }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }
  bool operator==(const std::vector<std::string>& other) const;

  // Index of the first entry of that upper-cased name, or -1.
  int find(std::string_view upper_name) const;

 private:
  static constexpr int32_t EMPTY_SLOT = -1;
  size_t slot_mask() const { return slots_.size() - 1; }
  void index_entry(size_t index);

  std::string text_;           // the names back to back
  std::vector<uint32_t> ends_;  // where each name ends in text_
  std::vector<int32_t> slots_;  // entry indices by hash, EMPTY_SLOT between
};
