// The pages of an Ogg file walked from its start, and what the engine makes
// of them: the one verdict that the engine's sound loader follows before it
// opens the Ogg library and that the authoring tool gives every .ogg it
// packs, so the build refuses exactly the files the engine would not play.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Real voices, effects and music hold one stream, rarely a few. A chain of
// more is played as its first stream alone: the Ogg library opens a chain one
// stream deeper in its stack for each, and keeps tables for every one. More
// side by side from the start are not played at all: the library sorts them
// out in a time that grows with the square of their number.
constexpr int OGG_MOST_CHAINED_STREAMS = 16;
// The sample rates the engine plays.
constexpr long OGG_LARGEST_RATE = 192000;

struct OggVerdict {
  int64_t play_to = 0;  // the bytes from the file's start the engine hands the Ogg library; 0: none
  std::string problem;  // why it plays nothing, or only part of the file; "" when it plays the file whole
  bool plays() const { return play_to > 0; }
};

// Reads the file of size bytes through read(buffer, size), which gives the
// bytes it got and 0 at the end. Each page's checksum is checked, and each
// stream's three Vorbis headers: that they come in order (identification,
// comment, setup), and that the identification header is well formed with 1
// or 2 channels and a rate the engine plays. Damage only the decoder can see
// (the codebooks, the audio packets) is left to it. The walk stops at the
// first bytes that are no whole page of a stream begun, and as soon as the
// verdict cannot change.
OggVerdict judge_ogg_file(const std::function<size_t(uint8_t* buffer, size_t size)>& read, int64_t size);
