// Kit archives, read straight and through the kit's file layer. The input is
// the archive before scrambling (so the fuzzer sees the tables as the reader
// does); bit 0 of the first byte leaves it unscrambled instead, bit 1 goes
// through the file layer. Every file a search finds is read to its end and
// gives exactly the size of the entry its name opens. (A damaged archive can
// list two entries of one name; a lookup takes the first, so the size the
// search reported for the second need not be the size read.)
#include <string>

#include "formats/kit_archive.h"
#include "fuzz_support.h"
#include "kit/kit_file_layer.h"

namespace {

const char* const kFolders[] = {"", "SUB", "SUB\\DEEP", ".."};

// Reads the whole file at the path (inside the archive) and checks it gives
// the entry's size.
void read_all_direct(kit::DxaArchive& archive, const std::string& path) {
  std::unique_ptr<kit::DxaEntry> entry = kit::dxa_open_entry(archive, path);
  if (!entry) return;
  kit::DxaFileRecord record;
  FUZZ_CHECK(kit::dxa_find_file(archive, path, record));
  uint8_t buffer[4096];
  int64_t total = 0;
  for (size_t got; (got = kit::dxa_read_entry(*entry, buffer, sizeof buffer)) > 0;) total += int64_t(got);
  FUZZ_CHECK(total == record.data_size);
}

void read_all_layered(const std::string& path) {
  const kit::FileHandle file = kit::file_open(path.c_str());
  if (!file) return;
  FUZZ_CHECK(kit::file_seek(file, 0, 2) == 0);
  const int64_t size = kit::file_tell(file);
  FUZZ_CHECK(kit::file_seek(file, 0, 0) == 0);
  uint8_t buffer[4096];
  int64_t total = 0;
  for (size_t got; (got = kit::file_read(buffer, 1, sizeof buffer, file)) > 0;) total += int64_t(got);
  kit::file_close(file);
  FUZZ_CHECK(total == size);
}

std::string joined(const std::string& folder, const char* name) { return folder.empty() ? name : folder + "\\" + name; }

void read_direct(const std::string& path) {
  std::unique_ptr<kit::DxaArchive> archive = kit::dxa_open_archive(path, nullptr);
  if (!archive) return;
  for (const char* folder : kFolders) {
    kit::DxaSearch search;
    kit::FILEINFO info;
    for (bool more = kit::dxa_find_first(*archive, folder, "*", search, &info); more;
         more = kit::dxa_find_next(search, &info)) {
      if (info.DirFlag) continue;
      read_all_direct(*archive, joined(folder, info.Name));
    }
  }
}

void read_layered() {
  for (const char* folder : kFolders) {
    const std::string base = std::string("DATA") + (*folder ? "\\" : "") + folder;
    kit::FILEINFO info;
    const int search = kit::file_find_first((base + "\\*").c_str(), &info);
    if (search == -1) continue;
    int guard = 0;
    do {
      if (!info.DirFlag) read_all_layered(base + "\\" + info.Name);
    } while (++guard < 1000 && kit::file_find_next(search, &info) == 0);
    kit::file_find_close(search);
  }
  kit::file_layer_shutdown();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const fuzz::InputScope scope;
  fuzz::Bytes bytes(data + 1, data + size);
  if ((data[0] & 1) == 0) kit::dxa_scramble(bytes.data(), bytes.size(), 0, kit::dxa_build_key(nullptr));
  fuzz::write_file("DATA.DXA", bytes);
  if (data[0] & 2) {
    read_layered();
  } else {
    read_direct(fuzz::folder() + "/DATA.DXA");
  }
  return 0;
}
