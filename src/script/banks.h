// The variable banks behind every VariableId, and the flag arrays kept in the
// system data file.
#pragma once

#include <array>
#include <cstdint>

#include "formats/opcodes.h"

struct VariableBank {
  std::array<int16_t, 10000> V{};
  std::array<uint8_t, 30000> B{};  // B20000-B29999 persist
  std::array<uint8_t, 1250> F{};   // 10000 flag bits
  std::array<uint8_t, 125> E{};    // 1000 persistent flag bits
  std::array<int32_t, 1000> D{};
  std::array<int32_t, 1000> R{};
  std::array<int32_t, 1000> S{};  // GameState
  std::array<int16_t, 1000> L{};
  std::array<int32_t, 100> G{};  // SettingsBlock
};

struct PersistentFlags {
  std::array<uint8_t, 65536> ReadTextBits{};
  std::array<uint8_t, 2048> CgSeenBits{};
  std::array<uint8_t, 512> spare{};
};

extern VariableBank g_banks;
extern PersistentFlags g_flags;

// Shorthands for the two banks other subsystems use by word number.
inline std::array<int32_t, 1000>& GameState() { return g_banks.S; }
inline std::array<int32_t, 100>& SettingsBlock() { return g_banks.G; }

// Scripts and save files may store any value in a settings word. Where the
// engine computes with one (the configuration screen, volumes, speeds, the
// window's alpha and tint) it reads it through here, kept to 0..high, the
// range the configuration screen gives it, so no arithmetic on it can
// overflow; the stored word keeps its value until the player changes it.
int32_t setting_within(int n, int32_t high);
// The range of a slider word: volumes, speeds, tints, the window's alpha.
constexpr int32_t SETTING_LEVEL_MAX = 255;
