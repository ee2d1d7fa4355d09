// Entries made from files, kept in the build's work folder so a rebuild
// makes again only the entries of files whose bytes changed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace authoring {

// What identifies a file's bytes: two 64-bit hashes and the size, as text.
std::string content_key(const std::vector<uint8_t>& bytes);

// What identifies a file's bytes without reading them: its size and its
// modification time in nanoseconds.
struct FileStamp {
  uint64_t size = 0;
  int64_t time = 0;
  bool operator==(const FileStamp&) const = default;
};

// The file's stamp; nullopt when it cannot be had.
std::optional<FileStamp> stamp_of(const std::filesystem::path& file);

// A folder of entries, each named by the key of the bytes it was made from
// and the maker's version, and each followed in its file by the hash and
// size of its own bytes, so a kept entry that was damaged (cut short,
// emptied, changed) is never used. Safe to use from several threads at once
// for different keys.
class EntryCache {
 public:
  // maker: names what made the entries and its version, so a changed
  // encoder never reuses the entries of an earlier one. Unless
  // trusts_earlier (a forced build), every file is read for its key and
  // no kept entry is used: each is made again from its file.
  EntryCache(std::filesystem::path folder, std::string maker, bool trusts_earlier = true);

  // The entry kept for the key; nullopt when none is, or the one kept does
  // not match its hash.
  std::optional<std::vector<uint8_t>> find(const std::string& key) const;
  // Written through a synced temporary file renamed into place, so neither
  // a broken build nor a power cut leaves half an entry.
  void keep(const std::string& key, const std::vector<uint8_t>& entry) const;
  // Removes the entries not among the keys used.
  void keep_only(const std::set<std::string>& used) const;

  // The key the file's bytes had when it was last seen with this stamp;
  // empty when it was not.
  std::string known_key(const std::filesystem::path& file, const FileStamp& stamp) const;
  // Notes that the file, stamped so before it was read, holds bytes of
  // that key.
  void note_key(const std::filesystem::path& file, const FileStamp& stamp, const std::string& key) const;
  // Writes what was known or noted this time of the files seen, for the
  // next build; the files not seen are forgotten.
  void save_keys() const;

 private:
  struct KnownFile {
    FileStamp stamp;
    std::string key;
  };
  std::filesystem::path file_of(const std::string& key) const;
  std::filesystem::path keys_file() const;
  void load_keys();

  std::filesystem::path folder_;
  std::string maker_;
  bool trusts_earlier_;
  std::map<std::string, KnownFile> known_;  // by path, as the last build saved them
  mutable std::mutex seen_mutex_;
  mutable std::map<std::string, KnownFile> seen_;
};

}  // namespace authoring
