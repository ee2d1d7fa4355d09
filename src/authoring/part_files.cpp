#include "authoring/part_files.h"

#include <unistd.h>

#include <csignal>
#include <cstring>

namespace authoring {

namespace {

// Plain arrays, so the signal handler reads them without allocating or
// locking: a family's archives, with room to spare.
constexpr int SLOTS = 16;
constexpr size_t LONGEST_PATH = 4096;
char part_paths[SLOTS][LONGEST_PATH];
volatile std::sig_atomic_t slot_used[SLOTS];

void remove_parts_and_end(int signal_number) {
  for (int i = 0; i < SLOTS; ++i)
    if (slot_used[i]) unlink(part_paths[i]);
  // The handler was reset on entry and the signal is not blocked in it:
  // raised again, it ends the process with the signal's own status.
  std::raise(signal_number);
}

}  // namespace

int note_part_file(const std::string& path) {
  if (path.size() >= LONGEST_PATH) return -1;
  for (int i = 0; i < SLOTS; ++i) {
    if (slot_used[i]) continue;
    std::memcpy(part_paths[i], path.c_str(), path.size() + 1);
    slot_used[i] = 1;
    return i;
  }
  return -1;
}

void forget_part_file(int slot) {
  if (slot >= 0 && slot < SLOTS) slot_used[slot] = 0;
}

void remove_part_files_on_signal() {
  struct sigaction action = {};
  action.sa_handler = remove_parts_and_end;
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  for (int signal_number : {SIGINT, SIGTERM}) sigaction(signal_number, &action, nullptr);
}

}  // namespace authoring
