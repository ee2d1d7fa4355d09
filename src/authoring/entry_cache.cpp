#include "authoring/entry_cache.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <fstream>
#include <sstream>

#include "base/little_endian.h"
#include "platform/game_files.h"

namespace authoring {

namespace fs = std::filesystem;

namespace {

// One lane of the content hash: eight bytes at a time, each multiplied in
// and mixed, the lanes with different seeds and multipliers.
uint64_t hash_lane(const std::vector<uint8_t>& bytes, uint64_t seed, uint64_t multiplier) {
  uint64_t hash = seed ^ (bytes.size() * multiplier);
  size_t pos = 0;
  for (; pos + 8 <= bytes.size(); pos += 8) {
    uint64_t word;
    std::memcpy(&word, &bytes[pos], 8);
    hash = (hash ^ (word * multiplier)) * 0x9E3779B97F4A7C15ull;
    hash ^= hash >> 29;
  }
  for (; pos < bytes.size(); ++pos) hash = (hash ^ bytes[pos]) * multiplier;
  hash ^= hash >> 32;
  hash *= 0xD6E8FEB86659FD93ull;
  return hash ^ (hash >> 32);
}

// The two lanes of the content hash.
struct ContentHash {
  uint64_t first, second;
};

ContentHash content_hash(const std::vector<uint8_t>& bytes) {
  return {hash_lane(bytes, 0x243F6A8885A308D3ull, 0xC2B2AE3D27D4EB4Full),
          hash_lane(bytes, 0x13198A2E03707344ull, 0x165667B19E3779F9ull)};
}

// What follows a kept entry's bytes in its file: their hash and size.
constexpr size_t SEAL_SIZE = 24;
using Seal = std::array<uint8_t, SEAL_SIZE>;

Seal seal_of(const std::vector<uint8_t>& entry) {
  const ContentHash hash = content_hash(entry);
  Seal seal;
  write_le(&seal[0], hash.first, 8);
  write_le(&seal[8], hash.second, 8);
  write_le(&seal[16], entry.size(), 8);
  return seal;
}

}  // namespace

std::string content_key(const std::vector<uint8_t>& bytes) {
  const ContentHash hash = content_hash(bytes);
  char text[64];
  std::snprintf(text, sizeof text, "%016llx%016llx-%zu", static_cast<unsigned long long>(hash.first),
                static_cast<unsigned long long>(hash.second), bytes.size());
  return text;
}

std::optional<FileStamp> stamp_of(const fs::path& file) {
  std::error_code error;
  const uint64_t size = fs::file_size(file, error);
  if (error) return std::nullopt;
  const auto time = fs::last_write_time(file, error).time_since_epoch();
  if (error) return std::nullopt;
  return FileStamp{size, int64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(time).count())};
}

EntryCache::EntryCache(fs::path folder, std::string maker, bool trusts_earlier)
    : folder_(std::move(folder)), maker_(std::move(maker)), trusts_earlier_(trusts_earlier) {
  std::error_code error;
  fs::create_directories(folder_, error);
  if (trusts_earlier_) load_keys();
}

// Beside the folder, so that keep_only never takes it for an entry.
fs::path EntryCache::keys_file() const { return folder_.string() + ".keys." + maker_; }

// One line per file: size, time, key and path, split by tabs.
void EntryCache::load_keys() {
  std::ifstream in(keys_file(), std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    KnownFile known;
    std::string path;
    if (fields >> known.stamp.size >> known.stamp.time >> known.key && fields.get() == '\t' &&
        std::getline(fields, path) && !path.empty())
      known_[path] = known;
  }
}

std::string EntryCache::known_key(const fs::path& file, const FileStamp& stamp) const {
  const auto known = known_.find(file.string());
  if (known == known_.end() || !(known->second.stamp == stamp)) return {};
  const std::lock_guard lock(seen_mutex_);
  seen_[file.string()] = known->second;
  return known->second.key;
}

// A file changed within the clock's step of its last stamp might change
// again without its stamp changing: its key is not noted, so the next
// build reads it again.
void EntryCache::note_key(const fs::path& file, const FileStamp& stamp, const std::string& key) const {
  constexpr int64_t SETTLED_NANOSECONDS = 2'000'000'000;
  const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          fs::file_time_type::clock::now().time_since_epoch()).count();
  const std::string path = file.string();
  if (now - stamp.time < SETTLED_NANOSECONDS || path.find('\n') != std::string::npos) return;
  const std::lock_guard lock(seen_mutex_);
  seen_[path] = {stamp, key};
}

void EntryCache::save_keys() const {
  std::ostringstream out;
  {
    const std::lock_guard lock(seen_mutex_);
    for (const auto& [file, known] : seen_)
      out << known.stamp.size << ' ' << known.stamp.time << ' ' << known.key << '\t' << file << '\n';
  }
  const std::string text = out.str();
  platform::write_file_atomically(keys_file().string(), text.data(), text.size());
}

fs::path EntryCache::file_of(const std::string& key) const { return folder_ / (key + "." + maker_); }

std::optional<std::vector<uint8_t>> EntryCache::find(const std::string& key) const {
  if (!trusts_earlier_) return std::nullopt;
  std::optional<std::vector<uint8_t>> kept = platform::read_whole_file(file_of(key).string());
  if (!kept || kept->size() < SEAL_SIZE) return std::nullopt;
  const std::vector<uint8_t> seal(kept->end() - SEAL_SIZE, kept->end());
  kept->resize(kept->size() - SEAL_SIZE);
  const Seal expected = seal_of(*kept);
  if (!std::equal(seal.begin(), seal.end(), expected.begin())) return std::nullopt;
  return kept;
}

// Two files of the same bytes may be kept at once: each writes a
// temporary file of its own.
void EntryCache::keep(const std::string& key, const std::vector<uint8_t>& entry) const {
  const Seal seal = seal_of(entry);
  platform::write_file_atomically(file_of(key).string(), {{entry.data(), entry.size()}, {seal.data(), seal.size()}});
}

void EntryCache::keep_only(const std::set<std::string>& used) const {
  std::error_code error;
  for (auto it = fs::directory_iterator(folder_, error); !error && it != fs::directory_iterator();
       it.increment(error)) {
    const fs::path file = it->path();
    const std::string name = file.filename().string();
    const size_t dot = name.find('.');
    if (dot == std::string::npos || !used.count(name.substr(0, dot)) || name.substr(dot + 1) != maker_) {
      std::error_code ignored;
      fs::remove(file, ignored);
    }
  }
}

}  // namespace authoring
