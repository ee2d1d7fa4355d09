// Lines of random bytes from the characters that steer the text engine
// (brackets, tag words, lead bytes without their trail, ']' as a trail
// byte): each is typed, redrawn, kept as a save keeps it and laid out as a
// load does, and joined into the history without reading past the line, and
// typing always ends (the sanitizer build runs this).
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "present/text_engine.h"
#include "script/banks.h"
#include "script/error_sink.h"
#include "shell/state.h"
#include "support/test_fonts.h"

namespace {

std::string random_line(std::mt19937& random) {
  static const std::vector<std::string> pieces = {
      "[", "]", "~", "=", " ", "S", "W", "U", "C", "cv ", "CV ", "-", "5", "f00", "\x82", "\xA0", "\x81\x5D",
      "\x82\xA0", "\x81\x42", "\x81\x75", "$0", "\x81\x90\x82\x4F", "a", "\x83"};
  std::string line;
  const int length = static_cast<int>(random() % 24);
  for (int i = 0; i < length; ++i) line += pieces[random() % pieces.size()];
  return line;
}

TEST(TextEngineFuzz, RandomLinesAreTypedRedrawnAndRecorded) {
  reset_engine_state();
  const ErrorCapture previous = set_error_capture([](int, const std::string&) {});
  test_support::size_empty_glyph_atlas(8);
  auto& state = GameState();
  state[1] = 1;
  state[190] = 3;
  state[192] = 16;
  state[193] = 20;
  std::mt19937 random(12);
  const int32_t extremes[] = {3, 16, 20, 0, -7, INT32_MAX, INT32_MIN};
  for (int round = 0; round < 1000; ++round) {
    g_text.TypeSpeed = static_cast<int>(random() % 5);
    // Scripts may set the text area's words to anything now and then.
    if (round % 10 == 0) {
      for (int word : {184, 186, 190, 192, 193}) state[word] = extremes[random() % std::size(extremes)];
    }
    g_strings.names[0] = random_line(random);
    std::vector<std::string> page;
    for (int line = 0; line < 3; ++line) {
      g_strings.PendingLine = substitute_names(random_line(random));
      page.push_back(g_strings.PendingLine);
      int steps = 0;
      do {
        g_words.TextState = 0;
        g_words.TimedWaitMs = 0;
        text_display_step();
      } while ((g_text.TypingState != 0 || !g_strings.PendingLine.empty()) && ++steps < 2000);
      ASSERT_LT(steps, 2000) << "typing ends";
    }
    redraw_text_lines(0xFFFFFFFF, page);
    // What a save keeps of the page, laid out as a load does.
    restore_page_lines(0xFFFFFFFF, page_lines_for_save(), g_text.TextColumn, g_text.TextRow);
    draw_text_glyphs();
    end_text_page();
    EXPECT_LE(g_page_glyphs.size(), PAGE_GLYPH_LIMIT);
  }
  set_error_capture(previous);
  reset_engine_state();
}

}  // namespace
