// The kit's key codes for SDL's keyboard scancodes: the classic PC keyboard
// scan-code numbering (Escape 1, digits 2-11, A 30, Enter 28, Up 200, ...).
#pragma once

#include <string>

namespace kit {

// The kit key code of an SDL scancode, or 0 for a key the kit does not know.
int key_code_from_scancode(int sdl_scancode);

// The kit key code of a key named as SDL names keys ("Return", "Escape",
// "Space", "Left", "A", ...; any letter case), or 0 for an unknown name or a
// key the kit does not know.
int key_code_from_name(const std::string& name);

}  // namespace kit
