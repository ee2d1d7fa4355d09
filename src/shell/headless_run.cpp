#include "shell/headless_run.h"

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/report.h"
#include "kit/frame.h"
#include "kit/headless.h"
#include "kit/picture.h"
#include "kit/window_menu.h"
#include "platform/sjis.h"
#include "screens/system_menus.h"
#include "shell/game_frame.h"
#include "shell/state.h"

// The game picture alone: in the full-screen and stretched modes the back
// buffer is wider or taller, with the picture at the draw offsets.
bool write_back_buffer_png(const std::string& path) {
  const kit::BackBuffer buffer = kit::back_buffer();
  const SystemState& system = g_system;
  const int width = std::min(system.game_width, buffer.width - system.draw_offset_x);
  const int height = std::min(system.game_height, buffer.height - system.draw_offset_y);
  if (buffer.pixels == nullptr || width <= 0 || height <= 0 || system.draw_offset_x < 0 || system.draw_offset_y < 0) {
    print_report("no picture to write to %s", path.c_str());
    return false;
  }
  // The back buffer holds B, G, R, A bytes with A always 255: keep B, G, R.
  std::vector<uint8_t> bgr(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const uint8_t*>(
        buffer.pixels + static_cast<size_t>(y + system.draw_offset_y) * buffer.width + system.draw_offset_x);
    uint8_t* out = bgr.data() + static_cast<size_t>(y) * width * 3;
    for (int x = 0; x < width; ++x) {
      out[x * 3 + 0] = row[x * 4 + 0];
      out[x * 3 + 1] = row[x * 4 + 1];
      out[x * 3 + 2] = row[x * 4 + 2];
    }
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_BGR;
  if (png_image_write_to_file(&image, path.c_str(), 0, bgr.data(), 0, nullptr) == 0) {
    print_report("cannot write %s: %s", path.c_str(), image.message);
    png_image_free(&image);
    return false;
  }
  return true;
}

namespace {

void report_event(const HeadlessRun& run, const InputEvent& event, const std::string& what) {
  print_report("%s:%d: %s", run.input_name.c_str(), event.line, what.c_str());
}

std::string joined_captions(const std::vector<std::string>& captions) {
  std::string path;
  for (const std::string& caption : captions) path += (path.empty() ? "" : "/") + caption;
  return path;
}

// In the covering modes the player's menu is the game's own bar across the
// top of the picture: the pointer goes to the item, with the bar open as the
// pointer's way up there would have left it, and clicks it. The bar is one
// level, so the path's last caption names the item.
void choose_menu_bar_item(const HeadlessRun& run, const InputEvent& event) {
  const int item = menu_bar_item_named(platform::utf8_to_cp932(event.captions.back()));
  if (item == 0) return report_event(run, event, "no menu bar item " + event.captions.back() + " to choose");
  if (g_system_menu.kind != MENU_BAR) open_system_menu(MENU_BAR);
  follow_game_state_in_menus();  // greyed as the frame will see it
  if (g_system_menu.enabled[static_cast<size_t>(item - 1)] == 0) {
    return report_event(run, event, "the menu bar item " + event.captions.back() + " is greyed; not chosen");
  }
  // The pointer must move for the bar to follow it onto the item.
  int x = menu_bar_item_middle_x(item);
  const int y = menu_bar_middle_y();
  int now_x = 0, now_y = 0;
  kit::GetMousePoint(&now_x, &now_y);
  if (now_x == x && now_y == y) x += 1;
  kit::inject_mouse_move(x, y);
  kit::inject_click(kit::MOUSE_INPUT_LEFT);
}

void choose_menu_item(const HeadlessRun& run, const InputEvent& event) {
  if (g_words.ScreenMode != 0) return choose_menu_bar_item(run, event);
  std::vector<std::string> captions;
  for (const std::string& caption : event.captions) captions.push_back(platform::utf8_to_cp932(caption));
  if (kit::choose_menu_item(captions)) return;
  const bool greyed = !captions.empty() && kit::has_menu_item(captions.back()) &&
                      !kit::menu_item_enabled(captions.back());
  report_event(run, event,
               (greyed ? "the menu item " + joined_captions(event.captions) + " is greyed; not chosen"
                       : "no menu item " + joined_captions(event.captions) + " to choose"));
}

// The pointer moves to the point first, so the press lands there. Events
// give game coordinates; the kit's pointer is on the back buffer, where the
// game picture sits at the draw offsets (the inverse of the input poll).
void press_at(const InputEvent& event, int button_bits, bool press, bool release) {
  kit::inject_mouse_move(event.x + g_system.draw_offset_x, event.y + g_system.draw_offset_y);
  if (press) kit::inject_mouse_button(button_bits, true);
  if (release) kit::inject_mouse_button(button_bits, false);
}

void inject_event(const HeadlessRun& run, const InputEvent& event) {
  switch (event.kind) {
    case InputEventKind::Move:
      return press_at(event, 0, false, false);
    case InputEventKind::Click:
      return press_at(event, kit::MOUSE_INPUT_LEFT, true, true);
    case InputEventKind::RightClick:
      return press_at(event, kit::MOUSE_INPUT_RIGHT, true, true);
    case InputEventKind::Press:
      return press_at(event, kit::MOUSE_INPUT_LEFT, true, false);
    case InputEventKind::Release:
      return press_at(event, kit::MOUSE_INPUT_LEFT, false, true);
    case InputEventKind::Wheel:
      return kit::inject_wheel(event.amount);
    case InputEventKind::Menu:
      return choose_menu_item(run, event);
    case InputEventKind::Key:
      kit::inject_key(event.amount, true);
      return kit::inject_key(event.amount, false);
    case InputEventKind::KeyDown:
      return kit::inject_key(event.amount, true);
    case InputEventKind::KeyUp:
      return kit::inject_key(event.amount, false);
    case InputEventKind::Text:
      return kit::inject_text(event.text);
    case InputEventKind::Screenshot:
      return;
  }
}

// Where a headless run stands. Every presented frame is one frame of the
// run, also those that a blocking loop presents (a move, a fade, a scroll,
// the wait for a transition): each gets its frame's input before it and its
// screenshots after it, as a player's frames would.
struct RunProgress {
  const HeadlessRun* run = nullptr;
  int frame = 0;                     // the frame being made, from 1
  std::vector<InputEvent> events;    // that frame's events
  bool over = false;                 // the last frame was presented
  bool written = true;               // every screenshot so far was written
};
RunProgress progress;

void write_picture(const std::string& path) { progress.written = write_back_buffer_png(path) && progress.written; }

void start_frame(int frame) {
  const HeadlessRun& run = *progress.run;
  progress.frame = frame;
  if (run.click_every > 0 && frame > 1 && (frame - 1) % run.click_every == 0) {
    kit::inject_click(kit::MOUSE_INPUT_LEFT);
  }
  progress.events = run.input ? run.input->events_of_frame(frame) : std::vector<InputEvent>{};
  for (const InputEvent& event : progress.events) inject_event(run, event);
}

// After the last frame the window closes, so a blocking loop still running
// ends as it would for a player closing the window, and nothing of the game
// runs past what the run shows.
void on_frame_presented() {
  if (progress.over) return;
  for (const InputEvent& event : progress.events) {
    if (event.kind == InputEventKind::Screenshot) write_picture(event.text);
  }
  if (progress.frame < progress.run->frames) return start_frame(progress.frame + 1);
  progress.over = true;
  if (!progress.run->screenshot.empty()) write_picture(progress.run->screenshot);
  kit::inject_window_close();
}

}  // namespace

bool run_headless_frames(const HeadlessRun& run) {
  progress = RunProgress{};
  progress.run = &run;
  kit::set_presented_callback(on_frame_presented);
  start_frame(1);
  bool window_open = true;
  while (window_open && !progress.over && g_words.QuitFlag == 0) window_open = run_frame_pass();
  kit::set_presented_callback(nullptr);
  // A run that QuitFlag or the window ended early: its last picture.
  if (!progress.over && !run.screenshot.empty()) write_picture(run.screenshot);
  const bool written = progress.written;
  progress = RunProgress{};
  return written;
}
