// Text inputs over SDL text input. Typed UTF-8 is converted to CP932 one
// character at a time: a character that has no CP932 form, or that would
// pass the byte limit, is refused whole. While the input method composes,
// the composition is shown at the cursor and the editing keys are its own.
#include "kit/text_input.h"

#include <SDL.h>

#include <cstring>
#include <map>

#include "base/state_reset.h"
#include "kit/frame_state.h"
#include "kit/headless.h"
#include "kit/frame.h"
#include "kit/picture.h"
#include "platform/sjis.h"

namespace kit {

namespace {

// The values CheckKeyInput returns.
enum InputStatus : int { EDITING = 0, ENTERED = 1, CANCELLED = 2 };

struct KeyInput {
  size_t max_bytes = 0;
  bool cancel_valid = false;
  bool single_byte_only = false;
  bool numbers_only = false;
  bool double_byte_only = false;
  std::string text;  // CP932
  size_t cursor = 0;  // byte offset, always at a character's start
  int status = EDITING;
};

struct TextInputs {
  std::map<int, KeyInput> inputs;
  int next_handle = 1;  // never reused
  // -1 when no input has the keyboard.
  int active = -1;
  // Cleared when typed text arrives and when the active input changes.
  std::string composition;  // UTF-8, as the input method shows it
};

TextInputs g_text_inputs;

void reset_text_inputs() { g_text_inputs = TextInputs{}; }
// With the kit's state reset, every input goes and handles start again from 1.
const bool text_inputs_registered = register_state_reset(reset_text_inputs);

KeyInput* find_input(int handle) {
  auto found = g_text_inputs.inputs.find(handle);
  return found == g_text_inputs.inputs.end() ? nullptr : &found->second;
}

// Typed text and keys reach only the active input, and only while it is editing; once entered or
// cancelled it ignores both.
KeyInput* active_editing_input() {
  KeyInput* input = find_input(g_text_inputs.active);
  return input != nullptr && input->status == EDITING ? input : nullptr;
}

// SDL text-input calls are made only with a window shown.
bool window_shown() { return !is_headless() && g_frame_settings.started; }

// The length of the UTF-8 sequence that starts with this byte (1 for a
// stray byte, which the conversion then refuses).
size_t utf8_length(unsigned char lead) {
  // 0xE3 gives 3.
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// The CP932 bytes of one UTF-8 character; empty when it has none.
std::string cp932_character(std::string_view utf8) {
  // Control characters such as a tab are refused.
  if (utf8.size() == 1 && static_cast<unsigned char>(utf8[0]) < 0x20) return {};
  std::string bytes = platform::utf8_to_cp932(utf8);
  // A lone "?" from anything other than "?" is taken as a character with no CP932 form, so it is
  // refused instead of typed as a question mark.
  const bool replaced = bytes == "?" && utf8 != "?";
  return replaced ? std::string() : bytes;
}

bool accepts(const KeyInput& input, const std::string& bytes) {
  // The limit counts the whole character: with max_bytes 10 and 9 bytes typed, a double-byte
  // character is refused. numbers_only checks the first byte only.
  if (bytes.empty() || input.text.size() + bytes.size() > input.max_bytes) return false;
  if (input.single_byte_only && bytes.size() != 1) return false;
  if (input.double_byte_only && bytes.size() != 2) return false;
  return !input.numbers_only || (bytes[0] >= '0' && bytes[0] <= '9');
}

// Byte length of the character before the cursor.
size_t previous_character_length(const KeyInput& input) {
  // Shift JIS cannot be read backwards, so the walk goes from the start to the cursor and keeps
  // the length of the last character passed; at cursor 0 it gives 0.
  size_t pos = 0;
  size_t last = 0;
  while (pos < input.cursor) {
    last = platform::sjis_char_length(input.text, pos);
    pos += last;
  }
  return last;
}

// The caller makes sure cursor is above 0.
void erase_before_cursor(KeyInput& input) {
  const size_t length = previous_character_length(input);
  input.cursor -= length;
  input.text.erase(input.cursor, length);
}

void erase_at_cursor(KeyInput& input) {
  if (input.cursor < input.text.size())
    input.text.erase(input.cursor, platform::sjis_char_length(input.text, input.cursor));
}

// Left at the start moves by 0 and right at the end does not move; other keys change nothing.
void move_cursor(KeyInput& input, int key_code) {
  if (key_code == KEY_LEFT) input.cursor -= previous_character_length(input);
  if (key_code == KEY_RIGHT && input.cursor < input.text.size())
    input.cursor += platform::sjis_char_length(input.text, input.cursor);
  if (key_code == KEY_HOME) input.cursor = 0;
  if (key_code == KEY_END) input.cursor = input.text.size();
}

constexpr unsigned kTextColour = 0xFFFFFF;

// Draws text and returns the x after it.
int draw_piece(int x, int y, const std::string& cp932) {
  if (cp932.empty()) return x;
  DrawString(x, y, cp932.c_str(), kTextColour);
  return x + GetDrawStringWidth(cp932.c_str(), static_cast<int>(cp932.size()));
}

}  // namespace

// Each character is converted and checked on its own, so a refused one is skipped and later ones
// still go in. The length is clamped to the bytes left, so a cut-off sequence at the end reads no
// further.
void input_text(const std::string& utf8) {
  KeyInput* input = active_editing_input();
  if (input == nullptr) return;
  g_text_inputs.composition.clear();
  for (size_t pos = 0; pos < utf8.size();) {
    const size_t length = std::min(utf8_length(static_cast<unsigned char>(utf8[pos])), utf8.size() - pos);
    const std::string bytes = cp932_character(std::string_view(utf8).substr(pos, length));
    pos += length;
    if (!accepts(*input, bytes)) continue;
    input->text.insert(input->cursor, bytes);
    input->cursor += bytes.size();
  }
}

void input_composition(const std::string& utf8) { g_text_inputs.composition = utf8; }

// While the input method composes, every key is its own and ignored here. Esc cancels only with
// cancel_valid.
void text_input_key(int key_code) {
  KeyInput* input = active_editing_input();
  if (input == nullptr || !g_text_inputs.composition.empty()) return;
  switch (key_code) {
    case KEY_RETURN:
    case KEY_NUMPADENTER: input->status = ENTERED; break;
    case KEY_ESCAPE:
      if (input->cancel_valid) input->status = CANCELLED;
      break;
    case KEY_BACK:
      if (input->cursor > 0) erase_before_cursor(*input);
      break;
    case KEY_DELETE: erase_at_cursor(*input); break;
    default: move_cursor(*input, key_code); break;
  }
}

int MakeKeyInput(int max_bytes, int cancel_valid, int single_byte_only, int numbers_only, int double_byte_only) {
  // max_bytes must be above 0.
  if (max_bytes <= 0) return -1;
  KeyInput input;
  input.max_bytes = static_cast<size_t>(max_bytes);
  input.cancel_valid = cancel_valid != 0;
  input.single_byte_only = single_byte_only != 0;
  input.numbers_only = numbers_only != 0;
  input.double_byte_only = double_byte_only != 0;
  const int handle = g_text_inputs.next_handle++;
  g_text_inputs.inputs.emplace(handle, std::move(input));
  return handle;
}

int SetActiveKeyInput(int handle) {
  const bool known = find_input(handle) != nullptr;
  // An unknown handle leaves no input active, and the call returns -1 unless it was -1 itself.
  g_text_inputs.active = known ? handle : -1;
  g_text_inputs.composition.clear();
  if (window_shown()) {
    if (known) {
      SDL_StartTextInput();
    } else {
      SDL_StopTextInput();
    }
  }
  return known || handle == -1 ? 0 : -1;
}

int CheckKeyInput(int handle) {
  const KeyInput* input = find_input(handle);
  return input == nullptr ? -1 : input->status;
}

int GetKeyInputString(char* out, int handle) {
  const KeyInput* input = find_input(handle);
  if (input == nullptr || out == nullptr) return -1;
  // Copies the text with its NUL, so out needs text size + 1 bytes.
  std::memcpy(out, input->text.c_str(), input->text.size() + 1);
  return 0;
}

// Draws the text before the cursor, then, for the active input, the composition underlined, a
// 1-pixel cursor bar and the rest 2 pixels on. The input method's window is placed at the cursor.
int DrawKeyInputString(int x, int y, int handle) {
  const KeyInput* input = find_input(handle);
  if (input == nullptr) return -1;
  int at = draw_piece(x, y, input->text.substr(0, input->cursor));
  if (handle == g_text_inputs.active) {
    const int composition_end = draw_piece(at, y, platform::utf8_to_cp932(g_text_inputs.composition));
    const int line_height = GetDrawStringWidth("\x81\x40", 2);  // one full-width space: the font's size
    if (composition_end > at) DrawBox(at, y + line_height, composition_end, y + line_height + 1, kTextColour, 1);
    DrawBox(composition_end, y, composition_end + 1, y + line_height, kTextColour, 1);
    if (window_shown()) {
      SDL_Rect place{composition_end, y, 1, line_height};
      SDL_SetTextInputRect(&place);
    }
    at = composition_end + 2;
  }
  draw_piece(at, y, input->text.substr(input->cursor));
  return 0;
}

int DrawKeyInputModeString(int, int) { return 0; }

int DeleteKeyInput(int handle) {
  if (g_text_inputs.inputs.erase(handle) == 0) return -1;
  // Deleting the active input also takes the keyboard from it.
  if (g_text_inputs.active == handle) SetActiveKeyInput(-1);
  return 0;
}

int InitKeyInput() {
  // The active input is cleared; next_handle goes on counting.
  g_text_inputs.inputs.clear();
  SetActiveKeyInput(-1);
  return 0;
}

}  // namespace kit
