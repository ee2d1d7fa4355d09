// The slot files as the save screen sees them: their titles, and the delete,
// copy and move of whole slots. Every change leaves each save whole under
// some name, even when a step fails halfway.
#pragma once

#include <string>

// The title of a slot file: the text at byte 2 of its first 256 bytes, up to
// its NUL, or cut at the 256th byte on a whole character. Empty when the file
// does not exist or cannot be read.
std::string read_slot_title(int slot);
// Re-reads the titles and used marks of every slot.
void read_all_slot_titles();

// The newest ordinary save as the text store keeps it; 0 when missing or
// outside 0 to 100.
int stored_latest_save();
// The page of the newest save the text store keeps; 0 when missing.
int stored_latest_save_page();
// Makes slot the newest save, in memory and in the text store with page.
void store_latest_save(int slot, int page);
// The same with the slot's own page.
void store_latest_save(int slot);

// Deletes the slot's file; the newest-save mark goes to 0 with it.
[[nodiscard]] bool delete_slot_file(int slot);
// Copies source over target; target is its old self until the copy is whole.
// Copying a slot onto itself is refused.
[[nodiscard]] bool copy_slot_file(int source, int target);
// Moves source to an empty target, or swaps the two when target is used. The
// newest-save mark follows the save it was on. Moving onto itself is refused.
[[nodiscard]] bool move_slot_file(int source, int target);

// The renames a move and the quick and auto saves' rotation use; tests
// replace them to make a step fail.
struct SlotFileRenames {
  bool (*exchange)(const std::string& a, const std::string& b);
  bool (*rename_no_replace)(const std::string& from, const std::string& to);
};
extern SlotFileRenames g_slot_file_renames;
// The name a swap parks a save under while the file system cannot exchange.
constexpr const char* SWAP_FILE_NAME = "save_swap.tmp";
