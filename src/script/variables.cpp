/*
 * Maps each VariableId onto the banks in g_banks by testing it against the bank start ids in
 * rising order, and reads ids from the constant start on as constants or random limits. The bit
 * banks and the persistent flag stores share one range-checked bit test and write. check_line_read
 * turns a slot's current line plus LineBase into a read-text flag number, sets S809 and the skip
 * word from it, then marks that flag.
 */
#include "script/variables.h"

#include <cstdlib>
#include <span>

#include "present/quick_buttons.h"
#include "script/banks.h"
#include "script/error_sink.h"
#include "script/slot.h"
#include "script/state_words.h"
#include "shell/state.h"

namespace {

// Eight flags per byte of ReadTextBits, held in 64 bits so that line plus LineBase is compared
// without overflow.
constexpr int64_t READ_TEXT_FLAG_COUNT = int64_t{sizeof(PersistentFlags::ReadTextBits)} * 8;

// The previous S809, so the skip button follows only on a change.
int g_previous_line_read = 0;

void reset_variables() { g_previous_line_read = 0; }
const bool variables_registered = register_state_reset(reset_variables);

void report_out_of_range() { report_script_problem("変数範囲外エラー"); }

bool bit_in_range(std::span<const uint8_t> bits, int n) {
  return n >= 0 && n / 8 < static_cast<int>(bits.size());
}

bool test_bit(std::span<const uint8_t> bits, int n) {
  if (!bit_in_range(bits, n)) {
    report_script_problem("フラグ範囲外エラー");
    return false;
  }
  // Bit n is bit n%8 of byte n/8: n 13 is bit 5 of byte 1.
  return (bits[n / 8] >> (n % 8)) & 1;
}

void write_bit(std::span<uint8_t> bits, int n, bool on) {
  if (!bit_in_range(bits, n)) {
    report_script_problem("フラグ範囲外エラー");
    return;
  }
  if (on)
    bits[n / 8] |= static_cast<uint8_t>(1u << (n % 8));
  else
    bits[n / 8] &= static_cast<uint8_t>(~(1u << (n % 8)));
}

// The bank value of an id below 55100.
int32_t read_bank(int id) {
  if (id < varid::B) return g_banks.V[id];
  if (id < varid::F) return g_banks.B[id - varid::B];
  if (id < varid::E) return test_bit(g_banks.F, id - varid::F);
  if (id < varid::D) return test_bit(g_banks.E, id - varid::E);
  if (id < varid::R) return g_banks.D[id - varid::D];
  if (id < varid::S) return g_banks.R[id - varid::R];
  if (id < varid::L) return g_banks.S[id - varid::S];
  if (id < varid::G) return g_banks.L[id - varid::L];
  return g_banks.G[id - varid::G];
}

}  // namespace

int32_t get_variable(int id) {
  if (id >= 0 && id < varid::CONSTANT) return read_bank(id);
  if (id >= varid::CONSTANT && id < varid::CONSTANT_END) return id - varid::CONSTANT;
  report_out_of_range();
  return 0;
}

int32_t get_variable_or_random(int id) {
  if (id >= 0 && id < varid::CONSTANT) return read_bank(id);
  if (id >= varid::CONSTANT && id < varid::RANDOM_END) {
    int limit = id - varid::CONSTANT;
    // A zero limit gives 0 rather than dividing by zero; id 55105 gives 0 to 4.
    return limit == 0 ? 0 : std::rand() % limit;
  }
  report_out_of_range();
  return 0;
}

bool set_variable(int id, int32_t value) {
  if (id < 0 || id >= varid::CONSTANT) {
    report_out_of_range();
    return false;
  }
  // Narrow banks keep only the low bits: 70000 stored in V reads back as 4464.
  if (id < varid::B)
    g_banks.V[id] = static_cast<int16_t>(value);
  else if (id < varid::F)
    g_banks.B[id - varid::B] = static_cast<uint8_t>(value);
  else if (id < varid::E)
    write_bit(g_banks.F, id - varid::F, value != 0);
  else if (id < varid::D) {
    // Zero written to an E flag does nothing, so scripts can set these flags but not clear them.
    if (value != 0) write_bit(g_banks.E, id - varid::E, true);
  } else if (id < varid::R)
    g_banks.D[id - varid::D] = value;
  else if (id < varid::S)
    g_banks.R[id - varid::R] = value;
  else if (id < varid::L)
    g_banks.S[id - varid::S] = value;
  else if (id < varid::G)
    g_banks.L[id - varid::L] = static_cast<int16_t>(value);
  else
    g_banks.G[id - varid::G] = value;
  return true;
}

void set_global_flag(int n) { write_bit(g_banks.E, n, true); }
bool test_global_flag(int n) { return test_bit(g_banks.E, n); }
void set_seen_flag(int n) { write_bit(g_flags.CgSeenBits, n, true); }
bool test_seen_flag(int n) { return test_bit(g_flags.CgSeenBits, n); }
void set_read_line_flag(int n) { write_bit(g_flags.ReadTextBits, n, true); }
bool test_read_line_flag(int n) { return test_bit(g_flags.ReadTextBits, n); }

int32_t check_line_read(int slot) {
  auto& S = GameState();
  auto& G = SettingsBlock();
  int32_t colour = S[TEXT_COLOUR];
  // Untracked lines count as read; no flag, skip word or button state changes.
  if (g_script.LineBase < 0) {
    S[LINE_READ] = 1;
    return colour;
  }
  int line = (slot >= 0 && slot < SCRIPT_SLOT_COUNT) ? g_script.slots[slot].current_line : 0;
  // The line base comes from the archive: a line it puts past the flags is
  // not tracked, as if the script had none.
  const int64_t flag = int64_t{line} + g_script.LineBase;
  // A flag at or past the store's bit count is reported and treated as read, without marking
  // anything.
  if (flag >= READ_TEXT_FLAG_COUNT) {
    report_script_problem("既読フラグ範囲外");
    S[LINE_READ] = 1;
    return colour;
  }
  const int n = static_cast<int>(flag);
  if (test_read_line_flag(n)) {
    if (G[READ_COLOUR_ON] != 0) colour = S[READ_TEXT_COLOUR];
    S[LINE_READ] = 1;
    // SKIP_RESUMING hands SkipArmed back to set_skip_flag on read text; unread text passes 0
    // whenever the mode is below SKIP_ALL_TEXT.
    if (G[SKIP_MODE] == SKIP_RESUMING) set_skip_flag(g_words.SkipArmed);
  } else {
    S[LINE_READ] = 0;
    if (G[SKIP_MODE] < SKIP_ALL_TEXT) set_skip_flag(0);
  }
  // Hover is refreshed only when S809 differs from its value at the previous call.
  if (S[LINE_READ] != g_previous_line_read) {
    update_quick_button_hover();
    g_previous_line_read = S[LINE_READ];
  }
  // Marking after the test makes a first visit unread and every later visit read.
  set_read_line_flag(n);
  return colour;
}
