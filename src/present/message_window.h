// The message window: the picture behind the typed text with the speaker's
// name plate, the click-wait icon and the quick buttons on it. It owns the
// window's system pictures and their fallbacks, the three window styles and
// the text-area words each sets, the player's tint, the fade in and out, the
// nine-patch frame, and the window block the compositor draws every frame.
#pragma once

#include <array>

// A picture the window keeps for the whole run: its soft image (owned), the
// graph made from it and its size; -1 handles when absent.
struct WindowPicture {
  int image = -1;
  int graph = -1;
  int width = 0;
  int height = 0;
};

enum WindowStyle : int {
  WINDOW_STYLE_NONE = -1,
  WINDOW_STYLE_MESSAGE = 0,    // the message window, "sys_tw"
  WINDOW_STYLE_FULL_TEXT = 1,  // full-screen text, no window picture
  WINDOW_STYLE_ALTERNATE = 2,  // the picture a script named
};

struct MessageWindowPictures {
  WindowPicture frame_parts;   // "win_parts", source of the nine-patch frame
  WindowPicture click_wait;    // "sys_clickw", a strip of click_wait_frames frames
  WindowPicture name_plate;    // "sys_np"
  WindowPicture choice_button;        // "sys_sel", else a made frame
  WindowPicture choice_button_hover;  // "sys_sel2"
  WindowPicture message_window;       // "sys_tw", tinted
  WindowPicture alternate_window;     // the picture style 2 names
  WindowPicture over_text;            // "sys_tw2"
  WindowPicture over_face;            // "sys_tw_face"
  // The text image, S188 x S189, kept transparent; its graph serves the
  // history replay and the scene image.
  WindowPicture text;
};

struct MessageWindowWords {
  int window_graph = -1;  // made from the current style's window picture
  int window_height = 0;  // the style's height, which places the face picture
  int pitch_x = 0;        // the current style's pitch x, which the backlog reads
  int click_wait_counter = 0;
  int click_wait_frame = 0;
};

// The fade: value 0 hidden to 65535 shown; it runs while frames_left is not 0.
struct WindowFade {
  int value = 0;
  int step = 0;
  int frames_left = 0;
  int target = 0;
};

extern MessageWindowPictures g_window_pictures;
extern MessageWindowWords g_message_window;
extern WindowFade g_window_fade;

// Loads every window picture with its fallbacks and the quick buttons (the
// backlog loads its own scroll-bar pictures while it is open), makes
// the speaker-name image, sets the style to 0 and ends the text page.
void load_window_graphics();
// Style 0, 1 or 2; nothing happens for the current style or another value.
void set_window_style(int style);
// Reloads "sys_tw" and tints it; with make_graph 1 the window graph is made
// again.
void load_window_picture(int make_graph);
// A new width x height soft image framed from "win_parts"; -1 when that size
// cannot be made.
int make_nine_patch_frame(int width, int height);
void start_window_show(int ms);
void start_window_hide(int ms);
// The window block of the frame: the fade step, the window, the page's
// glyphs, the face, the name plate and the quick buttons.
void draw_message_window();
void draw_click_wait_icon();
// The window and its text picture and the speaker's name, into the scene image.
void compose_message_window_image(int image);
// The style's window height.
int message_window_height();
// Graphs of every window picture, the name text and the quick buttons made
// again after the kit dropped them.
void rebuild_message_window_graphs();
// In history replay: the text graph made again from the text image when the
// text engine marked the image changed.
void refresh_history_text_graph();
void rebuild_page_glyph_graphs();
// The mouse-button release on the window: nothing to do in this engine.
void release_message_window_button();
