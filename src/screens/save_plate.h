// What a save slot's plate shows: the date, the time and up to ten comment
// lines of the slot's title, drawn into the plate's soft image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int SLOT_COMMENT_LINES = 10;

// The comment split at each "\N" marker into at most ten lines. With
// max_bytes above 0 a longer line is cut after max_bytes bytes (one byte
// earlier rather than split a double-byte character) and the rest opens the
// next line; the text after the marker follows on the line after that.
std::vector<std::string> split_slot_comment(const std::string& comment, int max_bytes);
// Draws the title's date, time and comment into the plate image.
void draw_slot_plate_text(const std::string& title, int image, uint32_t colour);
