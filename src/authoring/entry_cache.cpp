#include "authoring/entry_cache.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <fstream>
#include <sstream>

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

}  // namespace

std::string content_key(const std::vector<uint8_t>& bytes) {
  char text[64];
  std::snprintf(text, sizeof text, "%016llx%016llx-%zu",
                static_cast<unsigned long long>(hash_lane(bytes, 0x243F6A8885A308D3ull, 0xC2B2AE3D27D4EB4Full)),
                static_cast<unsigned long long>(hash_lane(bytes, 0x13198A2E03707344ull, 0x165667B19E3779F9ull)),
                bytes.size());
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

EntryCache::EntryCache(fs::path folder, std::string maker, bool trusts_stamps)
    : folder_(std::move(folder)), maker_(std::move(maker)) {
  std::error_code error;
  fs::create_directories(folder_, error);
  if (trusts_stamps) load_keys();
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
  return platform::read_whole_file(file_of(key).string());
}

void EntryCache::keep(const std::string& key, const std::vector<uint8_t>& entry) const {
  // Two files of the same bytes may be kept at once: each writes a
  // temporary file of its own.
  static std::atomic<unsigned> writes = 0;
  const fs::path path = file_of(key);
  const fs::path temporary = path.string() + ".part" + std::to_string(writes++);
  {
    std::ofstream out(temporary, std::ios::binary);
    out.write(reinterpret_cast<const char*>(entry.data()), std::streamsize(entry.size()));
    if (!out.flush()) {
      std::error_code error;
      fs::remove(temporary, error);
      return;
    }
  }
  std::error_code error;
  fs::rename(temporary, path, error);
  if (error) fs::remove(temporary, error);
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
