// Entries made from files, kept in the build's work folder so a rebuild
// makes again only the entries of files whose bytes changed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace authoring {

// What identifies a file's bytes: two 64-bit hashes and the size, as text.
std::string content_key(const std::vector<uint8_t>& bytes);

// A folder of entries, each named by the key of the bytes it was made from
// and the maker's version. Safe to use from several threads at once for
// different keys.
class EntryCache {
 public:
  // maker: names what made the entries and its version, so a changed
  // encoder never reuses the entries of an earlier one.
  EntryCache(std::filesystem::path folder, std::string maker);

  std::optional<std::vector<uint8_t>> find(const std::string& key) const;
  // Written to a temporary file renamed into place, so a broken build
  // never leaves half an entry.
  void keep(const std::string& key, const std::vector<uint8_t>& entry) const;
  // Removes the entries not among the keys used.
  void keep_only(const std::set<std::string>& used) const;

 private:
  std::filesystem::path file_of(const std::string& key) const;

  std::filesystem::path folder_;
  std::string maker_;
};

}  // namespace authoring
