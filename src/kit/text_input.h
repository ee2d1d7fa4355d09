// The kit's text input (name entry) and plain string drawing. Text is CP932;
// what the player types arrives as UTF-8 from SDL (or kit::inject_text) and
// is converted, a character at a time.
#pragma once

#include <string>

namespace kit {

// An input of at most max_bytes CP932 bytes; with cancel_valid Esc cancels
// it. The other flags limit it to single-byte characters, to digits, or to
// double-byte characters. Returns the handle or -1.
int MakeKeyInput(int max_bytes, int cancel_valid, int single_byte_only, int numbers_only, int double_byte_only);
// Gives the input the keyboard (-1: none has it).
int SetActiveKeyInput(int handle);
// 0 while editing, 1 after Enter, 2 after Esc, -1 for a handle that is not
// (or no longer) an input.
int CheckKeyInput(int handle);
// Copies the text (CP932, NUL-terminated) into out, which holds at least
// max_bytes + 1 bytes.
int GetKeyInputString(char* out, int handle);
// Draws the text at (x, y) of the back buffer with its cursor and, where
// the input method is composing, the composition at the cursor.
int DrawKeyInputString(int x, int y, int handle);
// SDL gives no name for the input method's mode, so nothing is drawn.
int DrawKeyInputModeString(int x, int y);
int DeleteKeyInput(int handle);
// Deletes every input.
int InitKeyInput();

// Plain strings in the default font, into the back buffer.
int SetFontSize(int size);
int GetDrawStringWidth(const char* cp932, int length);
int DrawString(int x, int y, const char* cp932, unsigned int colour);

}  // namespace kit
