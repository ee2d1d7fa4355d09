#include "kit/sdl_window.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/report.h"
#include "kit/frame_state.h"
#include "kit/key_codes.h"
#include "kit/letterbox.h"
#include "kit/picture.h"
#include "kit/stop_signals.h"
#include "kit/window_menu.h"
#include "platform/sjis.h"

namespace kit {

namespace {

struct Window {
  bool video_started = false;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int texture_width = 0;
  int texture_height = 0;
  SDL_Texture* menu_texture = nullptr;
  int menu_texture_width = 0;
  int menu_texture_height = 0;
  int strip_height = 0;         // the menu strip the window's size makes room for
  int menu_held_buttons = 0;    // presses the menu took; their releases are its too
  double frame_seconds = 1.0 / kDefaultRefreshRate;
  int requested_width = 0;  // the size the kit last gave the window
  int requested_height = 0;
  Uint64 last_present = 0;
  // Whether the window shows as a captioned window (not borderless, not
  // full screen), and where it stood as one before it covered the screen.
  bool captioned = false;
  bool has_captioned_place = false;
  int captioned_x = 0;
  int captioned_y = 0;
  bool framed_by_manager = false;  // a window manager drew a frame around it
};

Window win;

int scaled(int size, double rate) { return std::max(1, static_cast<int>(std::lround(size * rate))); }

// The window menu's strip shows in window mode only, above the game picture.
int strip_height_now() { return g_frame_settings.windowed ? menu_strip_height() : 0; }

// The game picture's place in a window of that size, below the strip.
PictureRect picture_area(int width, int height) {
  BackBuffer back = back_buffer();
  PictureRect rect = letterbox_rect(width, std::max(1, height - win.strip_height), back.width, back.height);
  rect.y += win.strip_height;
  return rect;
}

PictureRect current_letterbox() {
  int width = 0, height = 0;
  SDL_GetWindowSize(win.window, &width, &height);
  return picture_area(width, height);
}

void mouse_at(int window_x, int window_y) {
  BackBuffer back = back_buffer();
  int x = 0, y = 0;
  window_to_picture(current_letterbox(), back.width, back.height, window_x, window_y, &x, &y);
  input_mouse_moved(x, y);
}

int button_bit(Uint8 sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 4;
    default: return 0;
  }
}

// Moves on the strip or an open list light its items and never reach the game.
void pointer_moved(int window_x, int window_y) {
  if (!menu_pointer_moved(window_x, window_y)) mouse_at(window_x, window_y);
}

// A press the menu takes (and its release) never reaches the game.
void mouse_button(const SDL_MouseButtonEvent& event) {
  const int bit = button_bit(event.button);
  const bool down = event.type == SDL_MOUSEBUTTONDOWN;
  if (down && win.strip_height > 0 && inject_menu_click(event.x, event.y)) {
    win.menu_held_buttons |= bit;
    return;
  }
  if (!down && (win.menu_held_buttons & bit) != 0) {
    win.menu_held_buttons &= ~bit;
    return;
  }
  mouse_at(event.x, event.y);
  if (bit != 0) input_mouse_button(bit, down);
}

void destroy_texture() {
  if (win.texture) SDL_DestroyTexture(win.texture);
  if (win.menu_texture) SDL_DestroyTexture(win.menu_texture);
  win.texture = win.menu_texture = nullptr;
  win.texture_width = win.texture_height = 0;
  win.menu_texture_width = win.menu_texture_height = 0;
}

void handle_window_event(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE: input_close_requested(); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: input_focus(true); break;
    case SDL_WINDOWEVENT_FOCUS_LOST: input_focus(false); break;
    default: break;
  }
}

// Returns true for a key going down (WaitKey's end).
bool handle_event(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT: input_close_requested(); break;
    case SDL_WINDOWEVENT: handle_window_event(event.window); break;
    case SDL_MOUSEMOTION: pointer_moved(event.motion.x, event.motion.y); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: mouse_button(event.button); break;
    case SDL_MOUSEWHEEL:
      input_wheel(event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      // Escape closes an open menu list and nothing else.
      if (event.key.keysym.scancode == SDL_SCANCODE_ESCAPE && event.type == SDL_KEYDOWN && close_menu_list()) break;
      if (int code = key_code_from_scancode(event.key.keysym.scancode)) input_key(code, event.type == SDL_KEYDOWN);
      return event.type == SDL_KEYDOWN;
    case SDL_TEXTINPUT: input_text(event.text.text); break;
    case SDL_TEXTEDITING: input_composition(event.edit.text); break;
    case SDL_DROPFILE:
      if (event.drop.file) input_file_dropped(platform::utf8_to_cp932(event.drop.file));
      SDL_free(event.drop.file);
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      // Only the streaming texture lives on the device; graphs stay in
      // main memory, so nothing else needs restoring.
      destroy_texture();
      break;
    default: break;
  }
  return false;
}

bool ensure_texture(int width, int height) {
  if (win.texture && win.texture_width == width && win.texture_height == height) return true;
  destroy_texture();
  win.texture = SDL_CreateTexture(win.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
  if (!win.texture) return false;
  win.texture_width = width;
  win.texture_height = height;
  return true;
}

// The strip and an open list, drawn over the top of the window.
void present_menu(int window_width) {
  const MenuPicture menu = render_menu_picture(window_width);
  if (menu.height == 0) return;
  if (!win.menu_texture || win.menu_texture_width != menu.width || win.menu_texture_height != menu.height) {
    if (win.menu_texture) SDL_DestroyTexture(win.menu_texture);
    win.menu_texture =
        SDL_CreateTexture(win.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, menu.width, menu.height);
    if (!win.menu_texture) return;
    SDL_SetTextureBlendMode(win.menu_texture, SDL_BLENDMODE_BLEND);
    win.menu_texture_width = menu.width;
    win.menu_texture_height = menu.height;
  }
  SDL_UpdateTexture(win.menu_texture, nullptr, menu.pixels.data(), menu.width * 4);
  SDL_Rect target{0, 0, menu.width, menu.height};
  SDL_RenderCopy(win.renderer, win.menu_texture, nullptr, &target);
}

// Presenting never returns sooner than one display frame after the last
// one. With a real vertical-refresh wait this costs nothing; without one
// (drivers that claim vsync and do not wait, a minimised window) it keeps
// the frame loop from spinning.
void pace_frame() {
  Uint64 frequency = SDL_GetPerformanceFrequency();
  Uint64 now = SDL_GetPerformanceCounter();
  if (win.last_present != 0) {
    double elapsed = double(now - win.last_present) / frequency;
    if (elapsed < win.frame_seconds) {
      SDL_Delay(static_cast<Uint32>((win.frame_seconds - elapsed) * 1000.0));
      now = SDL_GetPerformanceCounter();
    }
  }
  win.last_present = now;
}

bool shows_nothing(const char* driver) {
  return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// The back buffer scaled into the renderer, not yet presented.
void render_back_buffer() {
  BackBuffer back = back_buffer();
  SDL_SetRenderDrawColor(win.renderer, 0, 0, 0, 255);
  SDL_RenderClear(win.renderer);
  if (back.pixels && ensure_texture(back.width, back.height)) {
    SDL_UpdateTexture(win.texture, nullptr, back.pixels, back.width * 4);
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(win.renderer, &width, &height);
    PictureRect fit = picture_area(width, height);
    SDL_Rect target{fit.x, fit.y, fit.width, fit.height};
    SDL_RenderCopy(win.renderer, win.texture, nullptr, &target);
    present_menu(width);
  }
}

int frame_top() {
  int top = 0, left = 0, bottom = 0, right = 0;
  return SDL_GetWindowBordersSize(win.window, &top, &left, &bottom, &right) == 0 ? top : 0;
}

// A window manager frames or unframes the window a little after it is
// asked to, and SDL places the window's inside by the frame it last heard
// of: placing the window before the new frame is known puts it off by the
// old frame. Waits for the frame to come or go, a quarter second at most.
void await_frame(bool framed) {
  const Uint64 give_up = SDL_GetTicks64() + 250;
  for (;;) {
    SDL_PumpEvents();  // takes in the frame's news; the events stay queued
    if ((frame_top() > 0) == framed || SDL_GetTicks64() >= give_up) return;
    SDL_Delay(5);
  }
}

// The window is about to cover the screen: its place as a captioned
// window is kept for its return.
void leave_captioned_window() {
  if (!win.captioned) return;
  SDL_GetWindowPosition(win.window, &win.captioned_x, &win.captioned_y);
  win.has_captioned_place = true;
  win.framed_by_manager = frame_top() > 0;
  win.captioned = false;
}

// Back from covering the screen: the window stands where it stood before,
// its frame on the desktop, whatever place the covering mode was given.
void return_to_captioned_window() {
  win.captioned = true;
  g_frame_settings.position_given = false;
  if (!win.has_captioned_place) return;
  if (win.framed_by_manager) await_frame(true);
  SDL_SetWindowPosition(win.window, win.captioned_x, win.captioned_y);
}

// A size the display lists changes the display to that mode; any other
// size (the desktop's own, or the game's before the engine sets the size it
// chose) covers the desktop as it is, the picture scaled to fit.
bool enter_full_screen() {
  leave_captioned_window();
  SDL_DisplayMode wanted{};
  wanted.w = g_frame_settings.graph_width;
  wanted.h = g_frame_settings.graph_height;
  SDL_DisplayMode mode;
  const bool listed = SDL_GetClosestDisplayMode(0, &wanted, &mode) && mode.w == wanted.w && mode.h == wanted.h;
  int desktop_width = 0, desktop_height = 0;
  const bool desktop = display_desktop_size(&desktop_width, &desktop_height) && wanted.w == desktop_width &&
                       wanted.h == desktop_height;
  if (!listed || desktop) {
    // Covering the desktop first as a plain borderless window keeps full
    // screen working where no window manager honours the full-screen state.
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(0, &bounds) == 0) {
      SDL_SetWindowBordered(win.window, SDL_FALSE);
      SDL_SetWindowSize(win.window, bounds.w, bounds.h);
      SDL_SetWindowPosition(win.window, bounds.x, bounds.y);
    }
    return SDL_SetWindowFullscreen(win.window, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
  }
  if (SDL_SetWindowDisplayMode(win.window, &mode) != 0) return false;
  return SDL_SetWindowFullscreen(win.window, SDL_WINDOW_FULLSCREEN) == 0;
}

}  // namespace

bool start_sdl_video() {
  if (win.video_started) return true;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    print_report("no display (%s)", SDL_GetError());
    fall_back_to_headless();
    return false;
  }
  // Without a display SDL quietly picks a driver that shows nothing; only a
  // player who named such a driver gets it.
  if (!SDL_getenv("SDL_VIDEODRIVER") && shows_nothing(SDL_GetCurrentVideoDriver())) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    print_report("no display");
    fall_back_to_headless();
    return false;
  }
  win.video_started = true;
  return true;
}

void stop_sdl_video() {
  close_window();
  if (win.video_started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  win.video_started = false;
}

bool open_window() {
  const FrameSettings& settings = g_frame_settings;
  win.strip_height = strip_height_now();
  win.requested_width = scaled(settings.graph_width, settings.extend_rate_x);
  win.requested_height = scaled(settings.graph_height, settings.extend_rate_y) + win.strip_height;
  Uint32 flags = SDL_WINDOW_SHOWN;
  if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (!settings.windowed) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (settings.borderless) flags |= SDL_WINDOW_BORDERLESS;
  std::string title = platform::cp932_to_utf8(settings.title);
  win.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, win.requested_width,
                                win.requested_height, flags);
  if (win.window) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    win.renderer = SDL_CreateRenderer(win.window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!win.renderer) win.renderer = SDL_CreateRenderer(win.window, -1, 0);
  }
  if (!win.window || !win.renderer) {
    print_report("cannot open the window: %s", SDL_GetError());
    close_window();
    return false;
  }
  win.captioned = settings.windowed && !settings.borderless;
  win.has_captioned_place = false;
  int refresh = display_refresh_rate();
  win.frame_seconds = 1.0 / (refresh > 0 ? refresh : kDefaultRefreshRate);
  SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
  return true;
}

void close_window() {
  destroy_texture();
  if (win.renderer) SDL_DestroyRenderer(win.renderer);
  if (win.window) SDL_DestroyWindow(win.window);
  win.renderer = nullptr;
  win.window = nullptr;
  win.last_present = 0;
}

bool window_is_open() { return win.window != nullptr; }

void apply_window_size() {
  if (!win.window) return;
  win.strip_height = strip_height_now();
  win.requested_width = scaled(g_frame_settings.graph_width, g_frame_settings.extend_rate_x);
  win.requested_height = scaled(g_frame_settings.graph_height, g_frame_settings.extend_rate_y) + win.strip_height;
  if (g_frame_settings.windowed) {
    SDL_SetWindowSize(win.window, win.requested_width, win.requested_height);
    apply_window_position();
  } else {
    enter_full_screen();
  }
}

void apply_window_title() {
  if (win.window) SDL_SetWindowTitle(win.window, platform::cp932_to_utf8(g_frame_settings.title).c_str());
}

void apply_window_resizable() {
  if (win.window) SDL_SetWindowResizable(win.window, g_frame_settings.resizable ? SDL_TRUE : SDL_FALSE);
}

bool apply_window_mode() {
  if (!win.window) return true;
  if (!g_frame_settings.windowed) return enter_full_screen();
  const bool borderless = g_frame_settings.borderless;
  if (borderless) leave_captioned_window();
  SDL_SetWindowFullscreen(win.window, 0);
  SDL_SetWindowBordered(win.window, borderless ? SDL_FALSE : SDL_TRUE);
  SDL_SetWindowSize(win.window, win.requested_width, win.requested_height);
  if (!borderless && !win.captioned) return_to_captioned_window();
  if (borderless) await_frame(false);
  apply_window_position();
  return true;
}

void apply_window_position() {
  if (win.window && g_frame_settings.windowed && g_frame_settings.position_given) {
    SDL_SetWindowPosition(win.window, g_frame_settings.window_x, g_frame_settings.window_y);
  }
}

void apply_cursor() {
  if (win.window) SDL_ShowCursor(g_frame_settings.cursor_shown ? SDL_ENABLE : SDL_DISABLE);
}

bool window_facts(WindowFacts* facts) {
  if (!win.window || !facts) return false;
  SDL_GetWindowPosition(win.window, &facts->x, &facts->y);
  SDL_GetWindowSize(win.window, &facts->width, &facts->height);
  const Uint32 flags = SDL_GetWindowFlags(win.window);
  facts->bordered = (flags & SDL_WINDOW_BORDERLESS) == 0;
  facts->full_screen = (flags & SDL_WINDOW_FULLSCREEN) != 0;
  return true;
}

bool read_presented_pixels(std::vector<uint32_t>* pixels, int* width, int* height) {
  if (!win.renderer || SDL_GetRendererOutputSize(win.renderer, width, height) != 0) return false;
  // What a presented frame holds is undefined afterwards: draw it again.
  render_back_buffer();
  pixels->assign(static_cast<size_t>(*width) * *height, 0);
  return SDL_RenderReadPixels(win.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels->data(), *width * 4) == 0;
}

void pump_window_events() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) handle_event(event);
}

void wait_for_window_key() {
  SDL_Event event;
  while (!g_input.close_requested && stop_signal() == 0) {
    if (SDL_WaitEventTimeout(&event, 100) && handle_event(event)) return;
  }
}

void present_window() {
  if (!win.renderer) return;
  // The window grows or shrinks by the strip when the menu gains or loses it.
  if (strip_height_now() != win.strip_height) apply_window_size();
  render_back_buffer();
  SDL_RenderPresent(win.renderer);
  pace_frame();
}

bool player_window_rate(double* x_rate, double* y_rate) {
  if (!win.window || !g_frame_settings.windowed) return false;
  int width = 0, height = 0;
  SDL_GetWindowSize(win.window, &width, &height);
  if (width == win.requested_width && height == win.requested_height) return false;
  *x_rate = double(width) / g_frame_settings.graph_width;
  *y_rate = double(height - win.strip_height) / g_frame_settings.graph_height;
  return true;
}

bool display_desktop_size(int* width, int* height) {
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0 || mode.w <= 0 || mode.h <= 0) return false;
  *width = mode.w;
  *height = mode.h;
  return true;
}

int display_work_area_height() {
  SDL_Rect area;
  if (SDL_GetDisplayUsableBounds(0, &area) != 0) return 0;
  return area.h;
}

int display_refresh_rate() {
  int display = win.window ? SDL_GetWindowDisplayIndex(win.window) : 0;
  SDL_DisplayMode mode;
  if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) != 0) return 0;
  return mode.refresh_rate;
}

}  // namespace kit
