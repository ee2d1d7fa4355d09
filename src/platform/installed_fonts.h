// The installed font families that suit Japanese text, from fontconfig.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Every installed family name (fontconfig's own and localised names), UTF-8,
// sorted and without repeats.
std::vector<std::string> installed_font_families();

// Keeps the names that suit Japanese text, converted to CP932, in their
// order: a name starting with '@' (a vertical-writing face) is passed over,
// and a kept name converts to CP932 exactly and holds at least one
// double-byte character.
std::vector<std::string> japanese_font_names(const std::vector<std::string>& utf8_families);

}  // namespace platform
