// Polling the player's input once a frame and handing each event to whatever
// is in front: a confirmation panel, a movie or transition, the overlay
// screen, then the handler of the game mode.
#pragma once

#include <array>
#include <cstdint>

constexpr int KEY_TABLE_SIZE = 256;

struct InputRoutingWords {
  // Two key tables, 1 while a key is down; the latest poll filled
  // KeyStateBuffers[KeyBufferIndex] and compares with the other.
  std::array<std::array<uint8_t, KEY_TABLE_SIZE>, 2> KeyStateBuffers{};
  int KeyBufferIndex = 0;
  // 1 once the window-menu item for the normal size was added.
  int StandardSizeItemAdded = 0;
};

extern InputRoutingWords g_input_routing;

// Polls and routes this frame's input; true when a handler consumed it.
bool poll_input();

// The handlers; each returns true when it consumed the event.
bool on_key_down(int key);
bool on_key_up(int key);
bool on_mouse_down(int buttons);
bool on_mouse_up(int buttons);
void on_mouse_move();
// The hover worked out again from the resting pointer after a panel or a
// screen closed: a hover left from before it opened (a quick button, a
// choice item) would otherwise take the next click or Enter wherever the
// pointer now is. Like a move, without the choice's hover sound.
void rework_hover_from_pointer();
bool on_mouse_wheel();
