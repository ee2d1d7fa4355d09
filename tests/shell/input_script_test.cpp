// The input file of headless runs: its lines read into timed events, and
// the events reaching the kit's input before their frame's poll.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kit/frame.h"
#include "kit/headless.h"
#include "kit/window_menu.h"
#include "shell/game_frame.h"
#include "shell/headless_run.h"
#include "shell/input_script.h"
#include "shell/state.h"

namespace {

std::unique_ptr<InputEventReader> open_ok(const std::string& text, int last_frame = 100) {
  auto reader = std::make_unique<InputEventReader>();
  std::string error;
  EXPECT_TRUE(reader->open(std::make_unique<std::istringstream>(text), "events.txt", last_frame, "/start", error))
      << error;
  return reader;
}

// Every event of frames 1 to last_frame, in the order the run gets them.
std::vector<InputEvent> read_all(const std::string& text, int last_frame = 100) {
  const std::unique_ptr<InputEventReader> reader = open_ok(text, last_frame);
  std::vector<InputEvent> events;
  for (int frame = 1; frame <= last_frame; ++frame) {
    for (InputEvent& event : reader->events_of_frame(frame)) events.push_back(std::move(event));
  }
  return events;
}

// The lines out of frame order, so the reader goes through its index.
TEST(InputScript, ReadsEveryEventInFrameOrder) {
  const std::vector<InputEvent> script = read_all(
      "# a comment\r\n"
      "\n"
      "5 click 10 20\r\n"
      "  2 move -3 4\n"
      "2 rclick 1 2\n"
      "3 press 7 8\n"
      "4 release 9 10\n"
      "6 wheel -2\n"
      "7 menu Game/Save as...\n"
      "8 key Return\n"
      "8 key space\n"
      "9 text 名前 です \n"
      "10 screenshot shots/a b.png\n"
      "11 screenshot /tmp/c.png\n"
      "12 keydown Left Ctrl\n"
      "13 keyup Left Ctrl\n");
  ASSERT_EQ(script.size(), 14u);
  const std::vector<std::pair<int, InputEventKind>> order = {
      {2, InputEventKind::Move},  {2, InputEventKind::RightClick}, {3, InputEventKind::Press},
      {4, InputEventKind::Release}, {5, InputEventKind::Click},    {6, InputEventKind::Wheel},
      {7, InputEventKind::Menu},  {8, InputEventKind::Key},        {8, InputEventKind::Key},
      {9, InputEventKind::Text},  {10, InputEventKind::Screenshot}, {11, InputEventKind::Screenshot},
      {12, InputEventKind::KeyDown}, {13, InputEventKind::KeyUp}};
  for (size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(script[i].frame, order[i].first) << i;
    EXPECT_EQ(script[i].kind, order[i].second) << i;
  }
  EXPECT_EQ(script[0].line, 4);
  EXPECT_EQ(std::make_pair(script[0].x, script[0].y), std::make_pair(-3, 4));
  EXPECT_EQ(std::make_pair(script[4].x, script[4].y), std::make_pair(10, 20));
  EXPECT_EQ(script[5].amount, -2);
  EXPECT_EQ(script[6].captions, (std::vector<std::string>{"Game", "Save as..."}));
  EXPECT_EQ(script[7].amount, 28);  // the kit's Enter
  EXPECT_EQ(script[8].amount, 57);  // the kit's Space
  EXPECT_EQ(script[9].text, "名前 です");
  EXPECT_EQ(script[10].text, "/start/shots/a b.png");
  EXPECT_EQ(script[11].text, "/tmp/c.png");
  EXPECT_EQ(script[12].amount, 29);  // the kit's left Ctrl
  EXPECT_EQ(script[13].amount, 29);
}

TEST(InputScript, AMalformedLineIsNamedByItsNumber) {
  const char* const bad_lines[] = {
      "0 click 1 2",       // frames count from 1
      "-1 click 1 2",      //
      "x click 1 2",       // no frame
      "3",                 // no event
      "3 jump 1 2",        // no such event
      "3 click 1",         // half a point
      "3 click 1 2 3",     // more than a point
      "3 move a b",        //
      "3 wheel up",        //
      "3 key NoSuchKey",   //
      "3 key",             //
      "3 keydown",         //
      "3 keyup Nothing",   //
      "3 menu",            //
      "3 menu Game//Save", // an empty caption
      "3 screenshot",      //
      "3 text",            //
      "11 click 1 2",      // past the last frame
  };
  for (const char* bad : bad_lines) {
    InputEventReader reader;
    std::string error;
    const std::string text = std::string("1 move 0 0\n# fine\n") + bad + "\n4 move 1 1\n";
    EXPECT_FALSE(reader.open(std::make_unique<std::istringstream>(text), "events.txt", 10, "/start", error)) << bad;
    EXPECT_EQ(error.rfind("line 3: ", 0), 0u) << bad << " -> " << error;
  }
}

// A file in frame order is read no further than the frame the run reached,
// whatever its length.
TEST(InputScript, EventsAreReadAsTheRunReachesThem) {
  std::string text = "# a long run\n";
  for (int frame = 1; frame <= 10000; ++frame) text += std::to_string(frame) + " move " + std::to_string(frame) + " 0\n";
  auto stream = std::make_unique<std::istringstream>(text);
  const std::istringstream* read = stream.get();
  InputEventReader reader;
  std::string error;
  ASSERT_TRUE(reader.open(std::move(stream), "events.txt", 10000, "/start", error)) << error;
  EXPECT_TRUE(reader.events_of_frame(1).size() == 1);
  const std::vector<InputEvent> third = reader.events_of_frame(3);
  ASSERT_EQ(third.size(), 1u);
  EXPECT_EQ(std::make_pair(third[0].x, third[0].line), std::make_pair(3, 4));
  EXPECT_LT(const_cast<std::istringstream*>(read)->tellg(), 100) << "read ahead of the run";
  EXPECT_EQ(reader.events_of_frame(10000).size(), 1u);
}

// A frame's events are held together, so a frame takes at most
// MAX_EVENTS_PER_FRAME of them, in a file in frame order or out of it; one
// more is refused with its line before the run starts.
TEST(InputScript, AFrameTakesABoundedNumberOfEvents) {
  const int most = InputEventReader::MAX_EVENTS_PER_FRAME;
  const auto lines_of_frame = [](int frame, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += std::to_string(frame) + " move 1 1\n";
    return text;
  };
  const struct {
    const char* what;
    std::string text;
    std::string error;        // empty: accepted
    size_t events_of_frame_3 = 0;  // once accepted
  } cases[] = {
      {"in order, at the bound", lines_of_frame(3, most) + lines_of_frame(4, most), "", size_t(most)},
      {"in order, one more", "# first\n" + lines_of_frame(2, most + 1), "line 10002: frame 2 has more than 10000 events"},
      {"out of order, at the bound", lines_of_frame(3, most / 2) + "1 move 0 0\n" + lines_of_frame(3, most / 2), "",
       size_t(most)},
      {"out of order, one more", lines_of_frame(3, most / 2) + "1 move 0 0\n" + lines_of_frame(3, most / 2 + 1),
       "line 10002: frame 3 has more than 10000 events"},
  };
  for (const auto& c : cases) {
    InputEventReader reader;
    std::string error;
    const bool opened = reader.open(std::make_unique<std::istringstream>(c.text), "events.txt", 10, "/start", error);
    EXPECT_EQ(opened, c.error.empty()) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
    if (opened) {
      EXPECT_EQ(reader.events_of_frame(3).size(), c.events_of_frame_3) << c.what;
    }
  }
}

// What the poll of each frame saw of the kit's input.
struct PolledInput {
  int x = 0;
  int y = 0;
  int buttons = 0;
  int wheel = 0;
  bool enter = false;
  bool ctrl = false;
  bool menu_chosen = false;
};
std::vector<PolledInput> polled;

class HeadlessInputRun : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_engine_state();
    kit::set_headless(true);
    polled.clear();
    g_frame_hooks.poll_input = [] {
      PolledInput seen;
      kit::GetMousePoint(&seen.x, &seen.y);
      seen.buttons = kit::GetMouseInput();
      seen.wheel = kit::GetMouseWheelRotVol();
      char keys[256];
      kit::GetHitKeyStateAll(keys);
      seen.enter = keys[28] != 0;
      seen.ctrl = keys[29] != 0;
      seen.menu_chosen = kit::CheckMenuItemSelect_Name("Quit") == 1;
      polled.push_back(seen);
      return true;  // nothing else runs
    };
    g_frame_hooks.compose_frame = [] {};
  }
  void TearDown() override { reset_engine_state(); }
};

TEST_F(HeadlessInputRun, EventsReachThePollOfTheirFrame) {
  kit::AddMenuItem_Name(nullptr, "File");
  kit::AddMenuItem_Name("File", "Quit");
  kit::AddMenuItem_Name("File", "Save");
  kit::SetMenuItemEnable_Name("Save", 0);
  HeadlessRun run;
  run.frames = 6;
  run.input_name = "events.txt";
  run.input = open_ok(
      "1 click 10 20\n"
      "2 press 30 40\n"
      "3 move 50 60\n"
      "4 release 70 80\n"
      "4 wheel 3\n"
      "2 keydown Left Ctrl\n"   // held across frames
      "5 key Return\n"
      "5 keyup Left Ctrl\n"
      "5 menu File/Quit\n"
      "6 menu Quit\n"     // not on the menu bar: reported, not chosen
      "6 menu File/Save\n"  // greyed: reported, not chosen
      "6 text 名前\n");   // typed into the kit's text input
  testing::internal::CaptureStderr();
  EXPECT_TRUE(run_headless_frames(run));
  const std::string errors = testing::internal::GetCapturedStderr();
  ASSERT_EQ(polled.size(), 6u);
  const int left = kit::MOUSE_INPUT_LEFT;
  const std::vector<std::pair<int, int>> points = {{10, 20}, {30, 40}, {50, 60}, {70, 80}, {70, 80}, {70, 80}};
  // A click shorter than a frame is latched; a held button shows until let go.
  const std::vector<int> buttons = {left, left, left, 0, 0, 0};
  for (size_t i = 0; i < polled.size(); ++i) {
    EXPECT_EQ(std::make_pair(polled[i].x, polled[i].y), points[i]) << "frame " << i + 1;
    EXPECT_EQ(polled[i].buttons, buttons[i]) << "frame " << i + 1;
    EXPECT_EQ(polled[i].wheel, i == 3 ? 3 : 0) << "frame " << i + 1;
    EXPECT_EQ(polled[i].enter, i == 4) << "frame " << i + 1;
    EXPECT_EQ(polled[i].ctrl, i >= 1 && i <= 3) << "frame " << i + 1;
    EXPECT_EQ(polled[i].menu_chosen, i == 4) << "frame " << i + 1;
  }
  EXPECT_EQ(errors,
            "emaki: events.txt:10: no menu item Quit to choose\n"
            "emaki: events.txt:11: the menu item File/Save is greyed; not chosen\n");
}

}  // namespace
