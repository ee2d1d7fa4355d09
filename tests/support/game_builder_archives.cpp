/*
 * Builds archive bytes for tests: compiled script records assembled by hand, picture and script
 * entries for the engine's packer, and raw archive headers followed by arbitrary directory bytes.
 * ArchiveGameTest resets engine state around each test and collects the reported errors in
 * errors_. Its members make a fresh folder current before SetUp runs.
 */
#include "support/game_builder_archives.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/little_endian.h"
#include "shell/archives.h"
#include "shell/state.h"
#include "support/game_builder_scripts.h"

namespace test_support {

// The body holds the code, then one 16-bit label offset per label, then the strings, then the
// label names, each string and name ending in 0. The 16-byte header holds the body size and code
// size (32-bit), the string count, label count and source lines (16-bit), and two zero bytes. For
// example, 5 code bytes, one string "A" and one label "L" give 5 + 2 + 2 + 2 = 11 body bytes and a
// 27-byte record.
std::vector<uint8_t> make_script_record(const RecordParts& parts) {
  std::vector<uint8_t> body = parts.code;
  for (const auto& label : parts.labels) append_le16(body, uint32_t(label.second));
  auto add_text = [&](const std::string& text) {
    body.insert(body.end(), text.begin(), text.end());
    body.push_back(0);
  };
  for (const std::string& text : parts.strings) add_text(text);
  for (const auto& label : parts.labels) add_text(label.first);
  std::vector<uint8_t> record(16 + body.size(), 0);
  write_le32(&record[0], uint32_t(body.size()));
  write_le32(&record[4], uint32_t(parts.code.size()));
  write_le16(&record[8], uint32_t(parts.strings.size()));
  write_le16(&record[10], uint32_t(parts.labels.size()));
  write_le16(&record[12], parts.source_lines);
  std::copy(body.begin(), body.end(), record.begin() + 16);
  return record;
}

authoring::PackEntry solid_picture_entry(const std::string& name, int width, int height, uint32_t argb) {
  authoring::PixelImage image{width, height, {}};
  image.bgra.resize(static_cast<size_t>(width) * height * 4);
  // write_le32 of 0xAARRGGBB writes the bytes BB, GG, RR, AA in that order, which is the BGRA
  // layout of the image: 0xFF102030 gives 30 20 10 FF.
  for (size_t i = 0; i < image.bgra.size(); i += 4) write_le32(&image.bgra[i], argb);
  return pack_entry(name, authoring::encode_picture(image, 0));
}

authoring::PackEntry pack_entry(const std::string& name, std::vector<uint8_t> data, uint8_t type) {
  authoring::PackEntry entry;
  entry.name = name;
  entry.data = std::move(data);
  entry.type = type;
  return entry;
}

authoring::PackEntry script_entry(const std::string& name, const std::string& text) {
  return pack_entry(name, test_scripts::compile_script_text(name, text).record);
}

void pack_archive(const std::string& folder, const std::string& file, authoring::PackKind kind,
                  std::vector<authoring::PackEntry> entries, int32_t first_line_base) {
  std::string error;
  // EXPECT rather than ASSERT: a failed pack marks the test failed, but the test goes on.
  EXPECT_TRUE(authoring::write_archive(folder + "/" + file, kind, entries, first_line_base, error)) << error;
}

void pack_required_archives(const std::string& folder) {
  pack_archive(folder, "kr_scr.kru", authoring::PackKind::Script, {});
  pack_archive(folder, "kr_gra.kru", authoring::PackKind::Graphic, {});
}

void write_bytes(const std::string& folder, const std::string& file, const std::vector<uint8_t>& bytes) {
  std::ofstream out(folder + "/" + file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  EXPECT_TRUE(bool(out)) << "cannot write " << file;
}

std::vector<uint8_t> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  // Opening at the end lets tellg give the size. A file that cannot be opened gives an empty
  // vector.
  std::vector<uint8_t> bytes(in ? size_t(in.tellg()) : 0);
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
  return bytes;
}

std::vector<uint8_t> raw_archive(const char kind[2], uint16_t entry_size, uint16_t entry_count,
                                 const std::vector<uint8_t>& rest) {
  // Bytes 8 to 15 of the header stay zero. Nothing checks that entry_size and entry_count agree
  // with rest, so damaged directories can be built.
  std::vector<uint8_t> bytes(16 + rest.size(), 0);
  bytes[0] = 'K';
  bytes[1] = 'R';
  bytes[2] = uint8_t(kind[0]);
  bytes[3] = uint8_t(kind[1]);
  write_le16(&bytes[4], entry_size);
  write_le16(&bytes[6], entry_count);
  std::copy(rest.begin(), rest.end(), bytes.begin() + 16);
  return bytes;
}

// game_ and in_game_ are built with the fixture, before SetUp, so the fresh folder is already
// current here. The earlier capture is kept for TearDown to put back.
void ArchiveGameTest::SetUp() {
  reset_engine_state();
  previous_capture_ = set_error_capture([this](int, const std::string& message) { errors_.push_back(message); });
}

void ArchiveGameTest::TearDown() {
  set_error_capture(previous_capture_);
  reset_engine_state();
}

}  // namespace test_support
