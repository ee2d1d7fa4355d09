#include "kit/frame.h"

#include <SDL.h>

#include <cstring>
#include <ctime>

#include "kit/frame_state.h"
#include "kit/headless.h"
#include "kit/kit_file_layer.h"
#include "kit/movie_internal.h"
#include "kit/picture.h"
#include "kit/picture_store.h"
#include "kit/sdl_window.h"
#include "kit/stop_signals.h"
#include "kit/sound.h"
#include "base/state_reset.h"
#include "kit/display_modes.h"

namespace kit {

FrameSettings g_frame_settings;

namespace {

// What a machine without a display reports unless a test says otherwise: a
// full-HD desktop under a 40-pixel taskbar, refreshing at 60 Hz.
HeadlessDisplay headless_display;
// One refresh of a 60 Hz display in whole milliseconds: 17, 17, 16 in turn,
// 50 ms every three frames.
constexpr int kHeadlessRefreshMs[] = {17, 17, 16};
int headless_refresh_phase = 0;
// 2000/01/01 00:00:00 UTC, where a headless run's date starts.
constexpr std::time_t kHeadlessStartDate = 946684800;
void (*presented_callback)() = nullptr;

// Never put back: a movie compares it to know whether it already advanced
// in this frame.
uint64_t presented_frames = 0;

bool display_available() { return !is_headless() && start_sdl_video(); }

bool is_desktop_size(int width, int height) {
  int desktop_width = 0, desktop_height = 0;
  GetDesktopSize(&desktop_width, &desktop_height);
  return width == desktop_width && height == desktop_height;
}

// Full screen changes the display to the graph mode's size, which the display
// must offer; the desktop's own size always fits.
bool full_screen_allows(int width, int height) {
  return g_frame_settings.windowed || is_desktop_size(width, height) || display_lists_size(width, height);
}

const bool frame_reset_registered = register_state_reset(reset_frame_state);

}  // namespace

// An extension of 1 to 63 characters is kept; anything else means the
// default ("DXA").
int SetDXArchiveExtension(const char* extension) {
  const size_t length = extension ? std::strlen(extension) : 0;
  g_frame_settings.archive_extension = length >= 1 && length <= 63 ? extension : "";
  return 0;
}

const char* dx_archive_extension() { return g_frame_settings.archive_extension.c_str(); }

int SetGraphMode(int width, int height, int /*color_bits*/, int /*refresh_rate*/) {
  // The back buffer is a picture of the kit like any other, within the same limits.
  if (!picture_size_allowed(width, height)) return -1;
  if (g_frame_settings.started && !full_screen_allows(width, height)) return -1;
  g_frame_settings.graph_width = width;
  g_frame_settings.graph_height = height;
  if (g_frame_settings.started) {
    resize_back_buffer(width, height);
    apply_window_size();
  }
  return 0;
}

// The picture is always scaled to fit the window, which is what the engine
// asks for with the second argument.
int SetWindowSizeChangeEnableFlag(int enable, int /*fit_screen*/) {
  g_frame_settings.resizable = enable != 0;
  apply_window_resizable();
  return 0;
}

// The window menu is the kit's own strip, shown only when the engine builds
// one; there is no automatic menu to turn off.
int SetAutoMenuDisplayFlag(int /*flag*/) { return 0; }

// There are no icon resources to pick from.
int SetWindowIconID(int /*id*/) { return 0; }

int SetWindowSizeExtendRate(double x_rate, double y_rate) {
  if (!(x_rate > 0.0)) return -1;
  g_frame_settings.extend_rate_x = x_rate;
  g_frame_settings.extend_rate_y = y_rate > 0.0 ? y_rate : x_rate;
  apply_window_size();
  return 0;
}

int ChangeWindowMode(int windowed) {
  const bool was_windowed = g_frame_settings.windowed;
  g_frame_settings.windowed = windowed != 0;
  const bool refused = windowed == 0 && g_frame_settings.started &&
                       (is_headless() ? headless_display.refuses_full_screen : !apply_window_mode());
  if (refused) {
    g_frame_settings.windowed = was_windowed;
    apply_window_mode();
    return -1;
  }
  if (windowed != 0) apply_window_mode();
  return 0;
}

int SetWindowStyleMode(int style) {
  g_frame_settings.borderless = style == 4;
  apply_window_mode();
  return 0;
}

int SetWindowPosition(int x, int y) {
  g_frame_settings.position_given = true;
  g_frame_settings.window_x = x;
  g_frame_settings.window_y = y;
  apply_window_position();
  return 0;
}

int SetMouseDispFlag(int show) {
  g_frame_settings.cursor_shown = show != 0;
  apply_cursor();
  return 0;
}

// The kit never pauses while the window is inactive.
int SetAlwaysRunFlag(int /*flag*/) { return 0; }

int SetMainWindowText(const char* cp932_title) {
  g_frame_settings.title = cp932_title ? cp932_title : "";
  apply_window_title();
  return 0;
}

int SetRestoreGraphCallback(void (*callback)()) {
  g_frame_settings.restore_callback = callback;
  return 0;
}

// The kit writes no log file.
int SetOutApplicationLogValidFlag(int /*flag*/) { return 0; }

// A second copy is refused by the engine's own instance lock.
int SetDoubleStartValidFlag(int /*flag*/) { return 0; }

int DxLib_Init() {
  if (g_frame_settings.started) return 0;
  g_frame_settings.restore_callback = nullptr;
  resize_back_buffer(g_frame_settings.graph_width, g_frame_settings.graph_height);
  if (display_available() && !open_window()) {
    stop_sdl_video();
    return -1;
  }
  g_frame_settings.started = true;
  // A player's pointer rests somewhere in the picture, not in a corner
  // where the full-screen menu bar opens.
  if (is_headless()) input_mouse_moved(g_frame_settings.graph_width / 2, g_frame_settings.graph_height / 2);
  start_sound_device();
  return 0;
}

// Everything the kit holds goes in order: movies (which hold sounds and
// files), sounds (which hold files), pictures, the audio device, and last the
// file layer with its archives.
int DxLib_End() {
  close_all_movies();
  InitSoundMem();
  InitGraph();
  InitSoftImage();
  stop_sound_device();
  file_layer_shutdown();
  stop_sdl_video();
  g_frame_settings.started = false;
  return 0;
}

int ProcessMessage() {
  if (window_is_open()) pump_window_events();
  service_sounds();
  if (stop_signal() != 0) input_close_requested();
  return g_input.close_requested ? -1 : 0;
}

uint64_t presented_frame_count() { return presented_frames; }

int ScreenFlip() {
  ++presented_frames;
  if (is_headless()) {
    g_virtual_clock_ms += kHeadlessRefreshMs[headless_refresh_phase];
    headless_refresh_phase = (headless_refresh_phase + 1) % 3;
    service_sounds();
    if (presented_callback) presented_callback();
    return 0;
  }
  present_window();
  service_sounds();
  return 0;
}

int GetNowCount() {
  if (is_headless()) return g_virtual_clock_ms;
  return static_cast<int>(SDL_GetTicks());
}

int GetRefreshRate() {
  int rate = display_available() ? display_refresh_rate() : 0;
  return rate > 0 ? rate : kDefaultRefreshRate;
}

void GetDesktopSize(int* width, int* height) {
  int w = headless_display.desktop_width, h = headless_display.desktop_height;
  if (display_available()) display_desktop_size(&w, &h);
  if (width) *width = w;
  if (height) *height = h;
}

int GetWorkAreaHeight() {
  int height = display_available() ? display_work_area_height() : 0;
  return height > 0 ? height : headless_display.work_area_height;
}

std::time_t wall_clock_seconds() {
  if (is_headless()) return kHeadlessStartDate + g_virtual_clock_ms / 1000;
  return std::time(nullptr);
}

int GetDateTime(DATEDATA* out) {
  if (!out) return -1;
  const std::time_t now = wall_clock_seconds();
  std::tm local{};
  // The headless date is the same in every time zone.
  if (is_headless()) {
    gmtime_r(&now, &local);
  } else {
    localtime_r(&now, &local);
  }
  *out = DATEDATA{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
  return 0;
}

int GetWindowSizeExtendRate(double* x_rate, double* y_rate) {
  double x = g_frame_settings.extend_rate_x, y = g_frame_settings.extend_rate_y;
  player_window_rate(&x, &y);
  if (x_rate) *x_rate = x;
  if (y_rate) *y_rate = y;
  return 0;
}

void set_headless_display(const HeadlessDisplay& display) { headless_display = display; }

void set_presented_callback(void (*callback)()) { presented_callback = callback; }

void reset_frame_state() {
  stop_sdl_video();
  headless_display = HeadlessDisplay{};
  g_frame_settings = FrameSettings{};
  g_input = InputState{};
  g_virtual_clock_ms = 0;
  headless_refresh_phase = 0;
  presented_callback = nullptr;
}

}  // namespace kit
