// The engine and emaki-make judge an Ogg file alike: the build fails a
// sound the engine would not play, packs with a warning one it plays in
// part, and says nothing of one it plays whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "kit/sound.h"
#include "support/audio_writers.h"
#include "support/game_builder.h"
#include "support/headless_kit_test.h"
#include "support/program_runner.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// An Ogg file cut into its pages.
std::vector<Bytes> pages_of(const Bytes& ogg) {
  // Each page is a 27-byte header whose byte 26 counts the segment sizes that follow it, and the
  // page is that header, those sizes and the sum of the sizes. For example, one segment of 30
  // bytes gives 27 + 1 + 30 = 58 bytes. Fewer than 27 bytes left at the end are not made a page.
  std::vector<Bytes> pages;
  for (size_t at = 0; at + 27 <= ogg.size();) {
    size_t size = 27 + ogg[at + 26];
    for (size_t i = 0; i < ogg[at + 26]; ++i) size += ogg[at + 27 + i];
    pages.emplace_back(ogg.begin() + static_cast<std::ptrdiff_t>(at), ogg.begin() + static_cast<std::ptrdiff_t>(at + size));
    at += size;
  }
  return pages;
}

// Pages are taken by index in the order given, so a page may be moved, left out or repeated.
Bytes joined(const std::vector<Bytes>& pages, const std::vector<size_t>& order) {
  Bytes out;
  for (size_t page : order) out.insert(out.end(), pages[page].begin(), pages[page].end());
  return out;
}

// Every page but the first and its headers, in their order.
std::vector<size_t> audio_pages(const std::vector<Bytes>& pages) {
  std::vector<size_t> order;
  // Index 0 holds the identification header and index 1 the other headers, so the audio starts at
  // index 2.
  for (size_t page = 2; page < pages.size(); ++page) order.push_back(page);
  return order;
}

std::vector<size_t> then(std::vector<size_t> first, const std::vector<size_t>& rest) {
  first.insert(first.end(), rest.begin(), rest.end());
  return first;
}

// The first stream's identification header with one field changed, its
// page's checksum made right again.
constexpr size_t kIdentificationAt = 28;  // after the first page's header and its one segment size
// The field offsets count from the start of the Vorbis identification packet: 11 is the channel
// count, 12 the four-byte sample rate and 28 the byte that holds both block sizes.
Bytes with_identification_field(Bytes ogg, size_t field, uint32_t value, int bytes) {
  write_le(ogg.data() + kIdentificationAt + field, value, bytes);
  return test_support::ogg_with_serial(ogg, 1);
}

Bytes concat(Bytes first, const Bytes& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

enum class Played { none, part, whole };

struct OggCase {
  const char* name;
  Bytes bytes;
  Played played;
  int plays_ms;  // how long it plays, when it does
};

std::vector<OggCase> ogg_cases() {
  // At 8000 Hz, 8000 frames play for 1000 ms and 800 frames for 100 ms, which gives the plays_ms
  // values below, including 1100 for the chain of both.
  const auto tone = [](int channels, int frames, int serial = 1) {
    return test_support::ogg_file(8000, channels, test_support::sine_tone(8000, channels, frames, 300, 0.5), serial);
  };
  const Bytes second = tone(1, 8000), tenth = tone(1, 800, 2);
  const std::vector<Bytes> pages = pages_of(second), link_pages = pages_of(tenth);
  const std::vector<size_t> audio = audio_pages(pages), link_audio = audio_pages(link_pages);
  Bytes bad_checksum = second;
  // Flipping the low bit of the rate turns 8000 into 8001, which is still a rate, but the page
  // checksum is left stale, so only the checksum makes this file unplayable.
  bad_checksum[kIdentificationAt + 12] ^= 1;
  // The cases come in three groups: files played whole, files refused outright, then files played
  // only for the first link's one second.
  return {
      {"whole_mono", second, Played::whole, 1000},
      {"whole_stereo", tone(2, 8000), Played::whole, 1000},
      {"chain_of_two", test_support::ogg_chain(second, tenth, 1), Played::whole, 1100},
      {"first_page_checksum", bad_checksum, Played::none, 0},
      {"identification_page_alone", pages[0], Played::none, 0},
      {"header_pages_swapped", joined(pages, then({0, 2, 1}, {audio.begin() + 1, audio.end()})), Played::none, 0},
      {"comment_and_setup_missing", joined(pages, then({0}, audio)), Played::none, 0},
      {"no_channels", with_identification_field(second, 11, 0, 1), Played::none, 0},
      {"three_channels", with_identification_field(second, 11, 3, 1), Played::none, 0},
      {"rate_0", with_identification_field(second, 12, 0, 4), Played::none, 0},
      {"rate_above_192000", with_identification_field(second, 12, 192001, 4), Played::none, 0},
      {"bad_block_sizes", with_identification_field(second, 28, 0xFF, 1), Played::none, 0},
      {"not_ogg", {'n', 'o', 't', ' ', 'o', 'g', 'g'}, Played::none, 0},
      {"seventeen_side_by_side_then_link", test_support::ogg_side_by_side_then_link(second, 16, tenth), Played::none, 0},
      {"stray_page_after", concat(second, test_support::ogg_with_serial(pages.back(), 99)), Played::part, 1000},
      {"junk_after", concat(second, Bytes(5000, 0)), Played::part, 1000},
      {"seventeen_links", test_support::ogg_chain(second, tenth, 16), Played::part, 1000},
      {"channel_change", test_support::ogg_chain(second, tone(2, 800, 2), 1), Played::part, 1000},
      {"later_link_headers_swapped",
       concat(second, joined(link_pages, then({0, 2, 1}, {link_audio.begin() + 1, link_audio.end()}))),
       Played::part, 1000},
  };
}

class OggCheck : public test_support::HeadlessKitTest {
 protected:
  static void run_ms(int ms) {
    // Moving the virtual clock and then servicing sounds lets playback advance without any real
    // waiting.
    kit::set_virtual_clock(kit::virtual_clock() + ms);
    kit::service_sounds();
  }
};

TEST_F(OggCheck, TheBuildRefusesOrWarnsExactlyWhereTheEngineDoesNotPlayAFileWhole) {
  const std::vector<OggCase> cases = ogg_cases();
  // The engine: the file is refused, or plays for its time.
  for (const OggCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = std::string(c.name) + ".ogg";
    ASSERT_TRUE(test_support::write_bytes(game_.file(file), c.bytes));
    const int sound = kit::LoadSoundMem(file.c_str());
    // A file is refused exactly when its case expects no play, and on a mismatch the engine's own
    // reason is printed.
    ASSERT_EQ(sound == -1, c.played == Played::none) << kit::last_sound_load_problem();
    if (sound == -1) continue;
    kit::PlaySoundMem(sound, kit::DX_PLAYTYPE_BACK);
    // Checking at plays_ms - 10 and again 20 ms later pins the length to within 10 ms. For 1000
    // ms, the sound must still play at 990 and must have stopped at 1010.
    run_ms(c.plays_ms - 10);
    EXPECT_EQ(kit::CheckSoundMem(sound), 1);
    run_ms(20);
    EXPECT_EQ(kit::CheckSoundMem(sound), 0);
    kit::DeleteSoundMem(sound);
  }

  // The build of the same files as effects: one line each for those the
  // engine does not play whole, an error or a warning.
  test_support::TempFolder sources, out;
  const fs::path src = sources.path();
  test_support::write_text(src / "game.cfg", test_support::read_fixture("minimal-game.cfg"));
  test_support::write_text(src / "scripts/_start.S", "@STOP\r\n");
  fs::create_directories(src / "se");
  // The files are written under se/ so that the build takes them as effects.
  for (const OggCase& c : cases) ASSERT_TRUE(test_support::write_bytes((src / "se" / c.name).string() + ".ogg", c.bytes));
  const test_support::ProgramRun run =
      test_support::run_emaki_make({"build", src.string(), out.path(), "--work", (fs::path(out.path()) / ".work").string()});
  // The exit code is 1 because some cases must fail the build.
  EXPECT_EQ(run.exit_code, 1) << run.all_text();
  for (const OggCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (src / "se" / c.name).string() + ".ogg: ";
    std::istringstream lines(run.all_text());
    int errors = 0, warnings = 0;
    for (std::string line; std::getline(lines, line);) {
      // The path ends in ".ogg: " after the se/ folder, so no case's lines are counted for another
      // case whose name it contains.
      if (line.find(path) == std::string::npos) continue;
      // Errors begin with the tool's prefix and the path, and warnings begin with the path and
      // "warning: ". Each case must have exactly one line of the kind its Played value calls for
      // and none of the other kind.
      if (line.rfind("emaki-make build: " + path, 0) == 0) ++errors;
      if (line.rfind(path + "warning: ", 0) == 0) ++warnings;
    }
    EXPECT_EQ(errors, c.played == Played::none ? 1 : 0) << run.all_text();
    EXPECT_EQ(warnings, c.played == Played::part ? 1 : 0) << run.all_text();
  }
}

}  // namespace
