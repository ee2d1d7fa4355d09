// Damaged kit archives, packed blocks and sound files: cut and flipped at
// random (the tables flipped after unscrambling, so the damage reaches past
// the header), every entry read and every folder searched; nothing may read
// or write outside a buffer (the sanitizer build runs this).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "authoring/kit_archive_writer.h"
#include "base/state_reset.h"
#include "kit/headless.h"
#include "formats/kit_archive.h"
#include "kit/sound.h"
#include "support/audio_writers.h"
#include "support/game_builder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The lookups use upper case while the entries are written in lower case. "SUB" names a folder,
// not a file, and "NOPE" is absent.
const char* const kNames[] = {"A.OGG", "SUB\\B.OGG", "SUB\\DEEP\\C.OGG", "SUB", "NOPE"};

Bytes sample_archive(int version) {
  Bytes repeated(3000, 'x');
  // Mostly repeated bytes, broken every 17th byte by the low byte of the index.
  for (size_t i = 0; i < repeated.size(); i += 17) repeated[i] = static_cast<uint8_t>(i);
  return authoring::write_kit_archive({{"a.ogg", repeated}, {"sub\\b.ogg", {1, 2, 3}}, {"sub\\deep\\c.ogg", repeated}},
                                      {version, false});
}

// Opens the bytes as an archive and reads everything it will give.
void read_everything(const std::string& path, const Bytes& bytes) {
  test_support::write_bytes(path, bytes);
  std::unique_ptr<kit::DxaArchive> archive = kit::dxa_open_archive(path, nullptr);
  // An archive that fails to open has nothing more to read.
  if (!archive) return;
  for (const char* name : kNames) {
    std::unique_ptr<kit::DxaEntry> entry = kit::dxa_open_entry(*archive, name);
    if (!entry) continue;
    Bytes buffer(256);
    // The loop reads in 256-byte pieces until a read returns zero or less.
    while (kit::dxa_read_entry(*entry, buffer.data(), buffer.size()) > 0) {
    }
  }
  // The search covers the root, both folders, and ".." above the root.
  for (const char* folder : {"", "SUB", "SUB\\DEEP", ".."}) {
    kit::DxaSearch search;
    kit::FILEINFO info;
    for (bool more = kit::dxa_find_first(*archive, folder, "*", search, &info); more;
         more = kit::dxa_find_next(search, &info)) {
    }
  }
}

TEST(KitArchiveFuzz, DamagedArchivesNeverReadOutsideTheirBuffers) {
  test_support::TempFolder folder;
  const std::string path = folder.file("damaged.dxa");
  std::mt19937 random(20261212);
  const kit::DxaKey key = kit::dxa_build_key(nullptr);
  for (int version = 0; version <= 4; ++version) {
    const Bytes good = sample_archive(version);
    // Cut lengths grow by 1 plus a quarter of the length: 0, 1, 2, 3, 4, 6, 8, 11 and so on. This
    // tests short prefixes densely and long ones sparsely.
    for (size_t cut = 0; cut < good.size(); cut += 1 + cut / 4) read_everything(path, Bytes(good.begin(), good.begin() + cut));
    for (int round = 0; round < 150; ++round) {
      Bytes bytes = good;
      // The bytes are scrambled here and again after the flips. The flips therefore land in the
      // unscrambled tables, so the damage is not confined to the header.
      kit::dxa_scramble(bytes.data(), bytes.size(), 0, key);
      const int flips = 1 + static_cast<int>(random() % 4);
      for (int i = 0; i < flips; ++i) {
        const size_t at = random() % bytes.size();
        // One flip in three writes 0xFF, a boundary value for sizes and counts.
        bytes[at] = random() % 3 == 0 ? 0xFF : static_cast<uint8_t>(random());
      }
      kit::dxa_scramble(bytes.data(), bytes.size(), 0, key);
      read_everything(path, bytes);
    }
  }
}

TEST(KitArchiveFuzz, RandomPackedBlocksStayInsideTheirOutput) {
  std::mt19937 random(7);
  Bytes out(64);
  for (int round = 0; round < 20000; ++round) {
    // Each block is 9 to 32 bytes, and one byte in four is 0xFF. They are unpacked into a 64-byte
    // output that they may claim to overrun.
    Bytes block(9 + random() % 24);
    for (uint8_t& b : block) b = static_cast<uint8_t>(random() % 4 == 0 ? 0xFF : random());
    kit::dxa_unpack(block.data(), block.size(), out.data(), out.size());
  }
}

TEST(KitSoundFuzz, DamagedOggFilesLoadOrFailCleanly) {
  reset_engine_state();
  kit::set_headless(true);
  test_support::TempFolder folder;
  test_support::InFolder in_folder(folder.path());
  const Bytes good = test_support::ogg_file(8000, 1, test_support::sine_tone(8000, 1, 4000, 300, 0.5));
  std::mt19937 random(99);
  for (int round = 0; round < 120; ++round) {
    Bytes bytes = good;
    // Every third round cuts the file to between 1 byte and its full size. It is never emptied, so
    // the flips below can take a position modulo the size.
    if (round % 3 == 0) bytes.resize(1 + random() % bytes.size());
    // XOR with 1 to 255 always changes the byte.
    for (int i = 0; i < 4; ++i) bytes[random() % bytes.size()] ^= static_cast<uint8_t>(1 + random() % 255);
    test_support::write_bytes(folder.file("d.ogg"), bytes);
    const int sound = kit::LoadSoundMem("d.ogg");
    if (sound == -1) continue;
    kit::PlaySoundMem(sound, kit::DX_PLAYTYPE_LOOP);
    // Advancing the virtual clock by 700 lets service_sounds work through the damaged data while
    // it loops.
    kit::set_virtual_clock(kit::virtual_clock() + 700);
    kit::service_sounds();
    kit::DeleteSoundMem(sound);
  }
  // Resetting clears the headless sound state for later tests.
  reset_engine_state();
}

}  // namespace
