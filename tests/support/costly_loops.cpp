/*
 * Builds the costly-loop game: a 1280 x 720 configuration, a script archive holding only the first
 * script, a picture archive of three noisy pictures, and an effect archive of three Ogg files. It
 * also holds the fixed table of looping scripts that run against that game. The names the scripts
 * use (BIG, BIG2, TALL, THREE, CHAIN, LONG) are the entry names written by make_costly_loop_game,
 * so the two must change together. write_costly_loop_start rewrites only the script archive, so a
 * test can swap loops on a game already made.
 */
#include "support/costly_loops.h"

#include "authoring/kit_archive_writer.h"
#include "authoring/picture_encoder.h"
#include "support/audio_writers.h"
#include "support/game_builder.h"
#include "support/game_builder_archives.h"

namespace test_support {

namespace {

// Same as game_width and game_height in the configuration below, so BIG and BIG2 cover the screen
// exactly and TALL is twice its height.
constexpr int WIDTH = 1280;
constexpr int HEIGHT = 720;

// A picture of soft stripes and noise, which neither compresses to nothing
// nor decodes for free, as a drawn background would.
authoring::PackEntry busy_picture(const std::string& name, int width, int height, uint32_t seed) {
  authoring::PixelImage image{width, height, {}};
  image.bgra.resize(size_t(width) * height * 4);
  uint32_t noise = seed;
  // Each pixel advances a linear congruential value. Blue gets x / 5 plus that value's top three
  // bits (0 to 7) as noise, green gets y / 3 plus the seed, and red gets (x + y) / 7, each
  // wrapping modulo 256 into stripes. For seed 1 at x = 10, y = 6, green is 3 and red is 16 / 7 =
  // 2.
  for (size_t pixel = 0; pixel < size_t(width) * height; ++pixel) {
    noise = noise * 1664525u + 1013904223u;
    const auto x = static_cast<uint32_t>(pixel % size_t(width));
    const auto y = static_cast<uint32_t>(pixel / size_t(width));
    image.bgra[pixel * 4 + 0] = static_cast<uint8_t>(x / 5 + (noise >> 29));
    image.bgra[pixel * 4 + 1] = static_cast<uint8_t>(y / 3 + seed);
    image.bgra[pixel * 4 + 2] = static_cast<uint8_t>((x + y) / 7);
    image.bgra[pixel * 4 + 3] = 255;
  }
  return pack_entry(name, authoring::encode_picture(image, 0));
}

// Sixteen quarter-second mono tones (22050 / 4 = 5512 frames each) are encoded separately with
// serials 1 to 16 and put end to end, making one chained Ogg file of 16 links.
std::vector<uint8_t> sixteen_chained_streams() {
  std::vector<uint8_t> chain;
  const std::vector<int16_t> tone = sine_tone(22050, 1, 22050 / 4, 440, 0.5);
  for (int serial = 1; serial <= 16; ++serial) {
    const std::vector<uint8_t> link = ogg_file(22050, 1, tone, serial);
    chain.insert(chain.end(), link.begin(), link.end());
  }
  return chain;
}

}  // namespace

const std::vector<CostlyLoop>& costly_loops() {
  // Built once on the first call and returned by reference from then on. Every script loops with
  // no exit. The character loop shows BG once before its loop, so each pass lays the character
  // over a background.
  static const std::vector<CostlyLoop> loops = {
      {"two characters decoded, the cache emptied", "@LOOP\n{\n@OBJ_SET 0,BIG,0,0\n@OBJ_SET 1,BIG2,0,0\n@MEMCLR\n}\n"},
      {"a background decoded, the cache emptied", "@LOOP\n{\n@MEMCLR\n@BG BIG,0\n}\n"},
      {"two backgrounds from the cache", "@LOOP\n{\n@BG BIG,0\n@BG BIG2,0\n}\n"},
      {"an effect of 16 chained streams", "@LOOP\n{\n@SE CHAIN\n}\n"},
      {"an effect of 3 s", "@LOOP\n{\n@SE THREE\n}\n"},
      {"an effect of 14 s, 44.1 kHz stereo", "@LOOP\n{\n@SE LONG\n}\n"},
      {"a character laid out with a fade", "@BG BIG,0\n@LOOP\n{\n@SPR BIG2,1\n}\n"},
      {"a picture scrolled", "@LOOP\n{\n@SCROLL TALL,0,1\n}\n"},
  };
  return loops;
}

void write_costly_loop_start(const std::string& folder, const std::string& start_script) {
  pack_archive(folder, "kr_scr.kru", authoring::PackKind::Script, {script_entry("_start", start_script)});
}

void make_costly_loop_game(const std::string& folder, const std::string& start_script) {
  write_game_config(folder, "config_name = \"EmakiCostly\"\nwindow_title = \"Costly loops\"\n"
                            "game_width = 1280\ngame_height = 720\nscreen_size_code = 4\nfont_kind = 1\n"
                            "font_size = 24\n");
  write_costly_loop_start(folder, start_script);
  // The seeds 1, 2 and 3 give the three pictures different pixels. TALL, at 1280 x 1440, gives the
  // scroll loop room to move.
  pack_archive(folder, "kr_gra.kru", authoring::PackKind::Graphic,
               {busy_picture("BIG", WIDTH, HEIGHT, 1), busy_picture("BIG2", WIDTH, HEIGHT, 2),
                busy_picture("TALL", WIDTH, HEIGHT * 2, 3)});
  const std::vector<uint8_t> three = ogg_file(22050, 1, sine_tone(22050, 1, 22050 * 3, 440, 0.5));
  // 14 s of 44.1 kHz stereo is 617400 frames, or 1234800 interleaved samples, before encoding.
  const std::vector<uint8_t> long_one = ogg_file(44100, 2, sine_tone(44100, 2, 44100 * 14, 440, 0.5));
  // The effect archive is written as the kit archive writer's bytes rather than through
  // pack_archive.
  write_bytes(folder + "/kr_se.kru", authoring::write_kit_archive({{"THREE.ogg", three},
                                                                   {"CHAIN.ogg", sixteen_chained_streams()},
                                                                   {"LONG.ogg", long_one}},
                                                                  {}));
}

}  // namespace test_support
