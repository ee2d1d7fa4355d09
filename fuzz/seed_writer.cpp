// Writes the seed corpus of every fuzz target with our own writers (the
// packer, the compiler, the picture, sound, movie and kit-archive encoders,
// the configuration writer, the saves): `emaki-fuzz-seeds CORPUS_FOLDER`
// puts "seed-*" files into CORPUS_FOLDER/TARGET/, leaving every other file
// (the kept findings) alone. Inputs that pick a reader by their first byte
// get one seed per choice.
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "authoring/config_writer.h"
#include "authoring/kit_archive_writer.h"
#include "authoring/picture_encoder.h"
#include "authoring/stream_audio_encoder.h"
#include "formats/kit_archive.h"
#include "formats/picture_decoder.h"
#include "fuzz_support.h"
#include "game_setup.h"
#include "kit/picture.h"
#include "platform/sjis.h"
#include "platform/text_store.h"
#include "screens/saves.h"
#include "screens/system_data.h"
#include "script/script_loader.h"
#include "shell/font_setup.h"
#include "shell/graphic_loader.h"
#include "shell/state.h"
#include "support/audio_writers.h"
#include "support/game_builder_archives.h"
#include "support/jpeg_writer.h"
#include "support/movie_writer.h"

namespace {

using fuzz::Bytes;

// The absolute corpus path, set in main before any seed is written, so seeds land there even after
// begin_input changes the current folder.
std::string g_corpus;

// Writes CORPUS/target/seed-name, making the target folder as needed and overwriting any seed of
// that name. An empty seed or a failed write ends the program with status 1, so an encoder that
// gives nothing stops the run.
void seed(const std::string& target, const std::string& name, const Bytes& bytes) {
  const std::string folder = g_corpus + "/" + target;
  std::filesystem::create_directories(folder);
  if (bytes.empty() || !test_support::write_bytes(folder + "/seed-" + name, bytes)) {
    std::fprintf(stderr, "cannot write the seed %s/%s\n", target.c_str(), name.c_str());
    std::exit(1);
  }
}

// Puts the selector byte that some targets read first in front of the rest, e.g. with_first(1, {7,
// 8}) gives {1, 7, 8}.
Bytes with_first(uint8_t first, const Bytes& rest) {
  Bytes bytes{first};
  bytes.insert(bytes.end(), rest.begin(), rest.end());
  return bytes;
}

Bytes text_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes read_file(const std::string& path) { return test_support::read_bytes(path); }

// Each byte is i / 12 * 37 cut to 8 bits, so runs of 12 bytes (three pixels) step by 37: bytes
// 0-11 are 0, bytes 12-23 are 37, and step 7 gives 259, which wraps to 3.
authoring::PixelImage striped_image(int width, int height) {
  authoring::PixelImage image{width, height, Bytes(size_t(width) * height * 4)};
  for (size_t i = 0; i < image.bgra.size(); ++i) image.bgra[i] = uint8_t(i / 12 * 37);
  return image;
}

// Smooth ramps under a little noise, the way photographs compress.
authoring::PixelImage noisy_image(int width, int height) {
  authoring::PixelImage image{width, height, Bytes(size_t(width) * height * 4)};
  uint32_t noise = 1;
  for (size_t i = 0; i < image.bgra.size(); ++i) {
    noise = noise * 1103515245 + 12345;
    // Channel i % 4 gets a base of 0, 50, 100 or 150. A ramp adds one every 64 bytes (16 pixels),
    // and the generator's upper bits add 0 to 4.
    image.bgra[i] = uint8_t(i % 4 * 50 + i / 64 + (noise >> 16) % 5);
  }
  return image;
}

// Each source feeds four targets in script_seeds, so each must keep compiling; an empty record
// would make seed exit.
const char* const kScripts[] = {
    "!V1=1\n@BG #room,0\n@CALL SUB1:L1\n@SELECT V2\n{\n<a\n!V3=1\n<b\n!V3=2\n}\n@LOOP V4<5\n{\n!V4=V4+1\n}\nThe end.\n",
    "Hello.\n!V9000=1\n@BG BG01,0\nA line of text.\n@END\n",
    ":L1\n!V5=V5+1\n@IF V5<3\n{\n@GO L1\n}\n@ELSE\n{\nDone.\n}\n",
};

void archive_seeds() {
  // A record built from parts rather than compiled. It is packed with a picture and raw bytes,
  // each entry given its own last argument.
  test_support::RecordParts parts{{1, 2, 3, 0}, {"text"}, {{"L", 2}}, 5};
  const authoring::PixelImage picture{3, 2, Bytes(24, 0x55)};
  fuzz::pack("seed.kru", authoring::PackKind::Patch,
             {test_support::pack_entry("_START", test_support::make_script_record(parts), 0),
              test_support::pack_entry("BG", authoring::encode_picture_smallest(picture), 1),
              test_support::pack_entry("VOICE", {1, 2, 3}, 2)});
  // Both archives reuse the name seed.kru in the private folder. Each is read back before the next
  // pack overwrites it, then gets selector 0 or 1.
  seed("archives", "patch", with_first(0, read_file(fuzz::folder() + "/seed.kru")));
  fuzz::pack("seed.kru", authoring::PackKind::Jpeg,
             {test_support::pack_entry("PHOTO", test_support::encode_test_jpeg(8, 8, 10, 20, 30))});
  seed("archives", "jpeg", with_first(1, read_file(fuzz::folder() + "/seed.kru")));
}

void script_seeds() {
  int index = 0;
  for (const char* source : kScripts) {
    const Bytes record = fuzz::compile_record("_START", source);
    const std::string name = std::to_string(index++);
    seed("script_record", "scrambled-" + name, with_first(0, record));
    seed("script_record", "plain-" + name, with_first(1, record));
    seed("interpreter", name, record);
    seed("compiler", name, text_bytes(source));
  }
  // The fixture sources seed only the compiler, as text.
  for (const char* fixture : {"_START.S", "_SPRSET.S", "_DEF.S", "scene2.S"}) {
    seed("compiler", fixture, text_bytes(test_support::read_fixture(std::string("scripts/") + fixture)));
  }
}

void picture_seeds() {
  for (uint8_t flags : {uint8_t(0), uint8_t(1), uint8_t(3)}) {
    // Flags 0, 1 and 3 give one seed each, named by the flag's number.
    seed("picture_decoder", "flags" + std::to_string(flags), authoring::encode_picture(striped_image(9, 5), flags));
  }
  // Large enough that the decoder's fast path runs before the careful one
  // takes the last items.
  for (uint8_t flags : {uint8_t(0), PICTURE_FLAG_DELTA}) {
    seed("picture_decoder", "photo-flags" + std::to_string(flags),
         authoring::encode_picture(noisy_image(32, 24), flags));
  }
  seed("picture_file", "jpeg", test_support::encode_test_jpeg(16, 8, 1, 2, 3));
  const authoring::PixelImage image = striped_image(3, 2);
  // The simplified libpng API needs a zeroed png_image with its version set before writing.
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = 3;
  png.height = 2;
  png.format = PNG_FORMAT_BGRA;
  png_alloc_size_t size = 0;
  // The first call, with a null buffer, only reports the needed size in size; the second writes
  // into a buffer of that size.
  png_image_write_to_memory(&png, nullptr, &size, 0, image.bgra.data(), 0, nullptr);
  Bytes bytes(size);
  png_image_write_to_memory(&png, bytes.data(), &size, 0, image.bgra.data(), 0, nullptr);
  seed("picture_file", "png", bytes);
  const int soft = kit::MakeXRGB8ColorSoftImage(3, 2);
  // If the saver fails, this one seed is skipped rather than ending the run.
  if (save_soft_image_bmp("seed.bmp", soft)) seed("picture_file", "bmp", read_file(fuzz::folder() + "/seed.bmp"));
  kit::DeleteSoftImage(soft);
}

void config_seeds() {
  const authoring::ConfigBuild config =
      authoring::build_config_file(test_support::read_fixture("minimal-game.cfg"));
  seed("config", "minimal", config.bytes);
}

void text_store_seeds() {
  // The text store writes its file under the private config folder, and that file is taken whole
  // as the seed. The name holds high bytes with backslash, brackets, equals and hash. The number
  // is the smallest 32-bit int, and EVERY holds each byte value 0 to 255 once.
  const std::string key = "Software\\Tessavorne";
  std::string every_byte;
  for (int b = 0; b < 256; ++b) every_byte += char(b);
  platform::write_store_string(key, "KARU", "NAME", "\x83\x65\x83\x4C\\[]=#");
  platform::write_store_integer(key, "KARU", "NUMBER", -2147483647 - 1);
  platform::write_store_string(key, "KARU", "EVERY", every_byte);
  seed("text_store", "values", read_file(fuzz::folder() + "/config/emaki/registry.ini"));
}

void glyph_cache_seeds() {
  // The first byte picks font kind 1 and size 8; a header for that font.
  const std::string gothic = platform::utf8_to_cp932("ＭＳ ゴシック");
  Bytes header(GLYPH_CACHE_HEADER_SIZE, 0);
  header[0] = 8 + 12;
  header[1] = 8 + 20;
  std::copy(gothic.begin(), gothic.end(), header.begin() + 2);
  // In the glyph_cache target, selector 1 gives font_kind 1 & 1 = 1 and text_font_size 8 + 1 / 2 =
  // 8. The header's other bytes stay zero.
  seed("glyph_cache", "header", with_first(1, header));
}

void definition_seeds() {
  const std::string script = "[SECTION]\n{\nPREFIX:#A,#B\nBODY:1,BODY1\nBODY:2,BODY2\nFACE:F1,FACE1\nPARTS:P,PART\n}\n"
                             "#ROOM\nBG01\nTINY,10,5\n";
  // One script serves both kinds. Only the selector differs, matching data[0] & 1 in the
  // definitions target.
  seed("definitions", "characters", with_first(0, text_bytes(script)));
  seed("definitions", "backgrounds", with_first(1, text_bytes(script)));
}

void kit_archive_seeds() {
  Bytes repeated(600, 'x');
  // Every 17th byte of the 600 is replaced by its index cut to 8 bits, so the data mostly repeats
  // but is not uniform.
  for (size_t i = 0; i < repeated.size(); i += 17) repeated[i] = uint8_t(i);
  const kit::DxaKey key = kit::dxa_build_key(nullptr);
  for (int version : {0, 4}) {
    Bytes archive = authoring::write_kit_archive(
        {{"a.ogg", repeated}, {"sub\\b.ogg", {1, 2, 3}}, {"sub\\deep\\c.ogg", repeated}}, {version, false});
    // The targets scramble what they are given; the seeds are the archives unscrambled.
    kit::dxa_scramble(archive.data(), archive.size(), 0, key);
    // Selector 0 reads the archive directly and selector 2 (bit 1) reads it through the file
    // layer. Both leave bit 0 clear, so the target scrambles the bytes before reading.
    seed("kit_archive", "direct-" + std::to_string(version), with_first(0, archive));
    seed("kit_archive", "layered-" + std::to_string(version), with_first(2, archive));
  }
}

void sound_seeds() {
  const Bytes tone = test_support::ogg_file(8000, 1, test_support::sine_tone(8000, 1, 2000, 300, 0.5));
  seed("ogg_sound", "tone", tone);
  // Longer than the kit decodes at once: its file stays open while it plays.
  seed("ogg_sound", "long", test_support::ogg_file(8000, 1, test_support::sine_tone(8000, 1, 8000 * 20, 300, 0.5)));
  // A second stream after junk, which the kit never searches.
  Bytes after_junk = tone;
  // Appends 100 KiB of zeros, the junk, before the second stream.
  after_junk.resize(tone.size() + 100 * 1024, 0);
  const Bytes second = test_support::ogg_file(8000, 1, test_support::sine_tone(8000, 1, 2000, 500, 0.5), 2);
  after_junk.insert(after_junk.end(), second.begin(), second.end());
  seed("ogg_sound", "stream-after-junk", after_junk);
  // Chains the kit plays as their first stream alone: more streams than real
  // sounds hold, and a change of channel count; and more streams side by
  // side, which it refuses, also with a stream chained after them.
  const Bytes tenth = test_support::ogg_file(8000, 1, test_support::sine_tone(8000, 1, 800, 500, 0.5));
  seed("ogg_sound", "many-streams", test_support::ogg_chain(tone, tenth, 20));
  const Bytes stereo = test_support::ogg_file(8000, 2, test_support::sine_tone(8000, 2, 800, 500, 0.5));
  seed("ogg_sound", "channel-change", test_support::ogg_chain(tone, stereo, 1));
  seed("ogg_sound", "side-by-side", test_support::ogg_side_by_side(tone, 20));
  seed("ogg_sound", "side-by-side-then-link", test_support::ogg_side_by_side_then_link(tone, 20, tenth));
  std::string error;
  for (int channels : {1, 2}) {
    // One encoded stream_audio seed each for mono and stereo, from the same tone settings.
    const authoring::PcmAudio audio{8000, channels, test_support::sine_tone(8000, channels, 1200, 220, 0.6)};
    seed("stream_audio", "channels" + std::to_string(channels), authoring::encode_stream_audio(audio, 400, error));
  }
  test_support::MovieRecipe recipe;
  recipe.width = 32;
  recipe.height = 16;
  recipe.duration_ms = 300;
  recipe.colours = {{0, 200, 40, 40}, {150, 40, 200, 40}};
  // A 32 x 16 movie lasting 300 ms, built from the recipe's two colour entries.
  seed("movie", "short", test_support::movie_file(recipe));
}

void save_seeds() {
  // Runs begin_input again, so the engine words and kit state left by the earlier writers are
  // reset before the small game is set up.
  fuzz::begin_input();
  fuzz::set_up_small_game();
  kit::resize_back_buffer(64, 48);
  // A failed load is only reported, but a failed save ends the run.
  if (!load_script("MAIN", 0)) std::fprintf(stderr, "the small game's script did not load\n");
  g_words.GameMode = GAME_PLAY;
  if (!write_save(1)) {
    std::fprintf(stderr, "cannot write a save for its seed\n");
    std::exit(1);
  }
  // Slot 1's file seeds save_slot as it is. Slot 0's file, read after the same save, seeds
  // system_data behind selector 1.
  seed("save_slot", "game", read_file(slot_file_path(1)));
  seed("system_data", "written", with_first(1, read_file(slot_file_path(0))));
}

}  // namespace

// Exactly one argument is accepted. The corpus path is made absolute before begin_input changes
// the current folder, and save_seeds runs last because it calls begin_input again.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: emaki-fuzz-seeds CORPUS_FOLDER\n");
    return 2;
  }
  g_corpus = std::filesystem::absolute(argv[1]).string();
  fuzz::begin_input();
  archive_seeds();
  script_seeds();
  picture_seeds();
  config_seeds();
  text_store_seeds();
  glyph_cache_seeds();
  definition_seeds();
  kit_archive_seeds();
  sound_seeds();
  save_seeds();
  return 0;
}
