// Archives for test game folders: compiled script records made from parts,
// archives packed by the engine's own packer, and raw archive bytes for
// feeding damaged headers and directories to the reader.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "authoring/archive_packer.h"
#include "authoring/picture_encoder.h"
#include "script/error_sink.h"
#include "support/game_builder.h"

namespace test_support {

// A compiled script record: header, code, label offsets, strings, label names.
struct RecordParts {
  std::vector<uint8_t> code;
  std::vector<std::string> strings;
  std::vector<std::pair<std::string, uint16_t>> labels;  // name and code offset
  uint16_t source_lines = 0;
};
std::vector<uint8_t> make_script_record(const RecordParts& parts);

// A picture of one colour, 0xAARRGGBB, encoded as a picture entry.
authoring::PackEntry solid_picture_entry(const std::string& name, int width, int height, uint32_t argb);

// An entry of the packer's input.
authoring::PackEntry pack_entry(const std::string& name, std::vector<uint8_t> data, uint8_t type = 0);

// An entry of the script compiled from its text (UTF-8).
authoring::PackEntry script_entry(const std::string& name, const std::string& text);

// Packs folder/file with the engine's packer; a failure fails the test.
void pack_archive(const std::string& folder, const std::string& file, authoring::PackKind kind,
                  std::vector<authoring::PackEntry> entries, int32_t first_line_base = 0);

// The empty "kr_scr.kru" and "kr_gra.kru" without which mounting fails.
void pack_required_archives(const std::string& folder);

// Writes bytes to folder/file.
void write_bytes(const std::string& folder, const std::string& file, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> read_bytes(const std::string& path);

// Raw archive bytes: a header with these letters, entry size and count,
// followed by the given directory and data bytes as they are.
std::vector<uint8_t> raw_archive(const char kind[2], uint16_t entry_size, uint16_t entry_count,
                                 const std::vector<uint8_t>& rest);

// A fixture with a fresh game folder as the current folder, the engine's
// state reset around each test, and the content errors reported meanwhile.
class ArchiveGameTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string folder() const { return game_.path(); }

  TempFolder game_;
  InFolder in_game_{game_.path()};
  std::vector<std::string> errors_;

 private:
  ErrorCapture previous_capture_;
};

}  // namespace test_support
