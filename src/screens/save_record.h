// The 32768-byte record at the start of a slot file: the history page count,
// then NUL-terminated strings (the title line, the scene's names, the page
// text) and the stored history pages, newest first.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "present/text_engine.h"

constexpr int SAVE_RECORD_STRINGS = 77;

struct SavedRecord {
  std::vector<std::string> strings;  // the 77 fixed strings, title first
  HistoryPage history;               // oldest page first
};

// The title line of a save made now.
std::string save_title_line();
// The record of the game in memory under that title; nullopt when its
// fixed strings alone do not fit.
std::optional<std::vector<uint8_t>> build_save_record(const std::string& title);
// The record's strings and history; nullopt when any string lacks its NUL
// inside the record or the history count is negative.
std::optional<SavedRecord> parse_save_record(const std::vector<uint8_t>& record);
// Puts a parsed record's strings and history into memory.
void restore_save_record(const SavedRecord& saved);
// Index of the slot-0 script name among the fixed strings.
constexpr int RECORD_SCRIPT_NAME = 1;
