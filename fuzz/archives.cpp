// Archives: the input is written as every family's archive (the header's
// letters set to pass each family's test, unless the first byte's low bit
// keeps them as they are), mounted, and every entry name found is read
// through every reader a name reaches: script records, pictures, music,
// movies and append media.
#include <algorithm>

#include "fuzz_support.h"
#include "kit/picture.h"
#include "script/slot.h"
#include "shell/archives.h"
#include "shell/graphic_loader.h"
#include "shell/media_files.h"
#include "shell/script_entry.h"

namespace {

const std::pair<const char*, const char*> kFamilies[] = {
    {"kr_scr.kru", "E0"}, {"kr_apnd1.kru", "N2"}, {"kr_gra.kru", "N1"}, {"kr_jpg.kru", "N8"}, {"kr_ogm.kru", "N9"},
    {"kr_anim.kru", "N9"}};

// A mounted directory's lists all have its count of entries, and every
// name finds the first entry of that name.
void check_directory(const ArchiveDirectory& directory) {
  const size_t count = size_t(directory.count);
  FUZZ_CHECK(directory.names.size() == count);
  FUZZ_CHECK(directory.offsets.size() == count);
  FUZZ_CHECK(directory.sizes.size() == count);
  for (size_t i = 0; i < count; ++i) {
    const int index = directory.find(directory.names.view(i));
    FUZZ_CHECK(index >= 0 && size_t(index) <= i);
    FUZZ_CHECK(directory.names.view(size_t(index)) == directory.names.view(i));
  }
}

void read_every_entry(const ArchiveDirectory& directory) {
  for (const std::string& name : directory.names) {
    (void)load_script_record(name, 0);  // any entry, refused or not: only a crash is a finding
    const int image = load_graphic(name);
    if (image != -1) kit::DeleteSoftImage(image);
    extract_media_file(name, MEDIA_OGG_MUSIC);
    extract_media_file(name, MEDIA_MOVIE);
    extract_append_media_file(name);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const fuzz::InputScope scope;
  allocate_script_slots();
  const bool keep_letters = data[0] & 1;
  fuzz::Bytes archive(data + 1, data + size);
  for (const auto& [file, letters] : kFamilies) {
    if (!keep_letters && archive.size() >= 4) std::copy(letters, letters + 2, archive.begin() + 2);
    fuzz::write_file(file, archive);
  }
  if (!mount_archives()) return 0;
  for (const ArchiveDirectory* directory : {&g_archives.script[0], &g_archives.patch[1], &g_archives.graphic[0],
                                            &g_archives.jpeg, &g_archives.ogg_music, &g_archives.movie}) {
    check_directory(*directory);
    read_every_entry(*directory);
  }
  delete_temp_media_files();
  return 0;
}
