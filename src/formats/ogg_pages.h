// The pages of an Ogg file walked from its start, as the engine's sound
// loader and the authoring tool's check of sounds read them: how far real
// pages reach and how its chained streams follow each other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// Real voices, effects and music hold one stream, rarely a few. A file of
// more is played as its first stream alone: the Ogg library opens a chain one
// stream deeper in its stack for each, and keeps tables for every one.
constexpr int OGG_MOST_CHAINED_STREAMS = 16;

struct OggChain {
  int64_t end = 0;                // the end of the last page before anything that is no page
  int64_t first_stream_end = -1;  // the end of the first stream's last page, when it has one
  int64_t first_link_end = -1;    // where the chain's second stream begins, when one does
  int streams = 0;                // the streams begun (pages marked first of their stream)
  bool channels_change = false;   // a later Vorbis stream has another channel count than the first
};

// Reads the file through read(buffer, size), which gives the bytes it got and
// 0 at the end. Each page's checksum is checked; the walk stops at the first
// bytes that are no whole page.
OggChain walk_ogg_pages(const std::function<size_t(uint8_t* buffer, size_t size)>& read);

// How much of a file the engine plays: all of its streams, its first stream
// alone, or nothing of a file with more streams side by side from its start
// (which the Ogg library would take minutes to sort out).
enum class OggChainPlayed { whole, first_stream, none };
OggChainPlayed ogg_chain_played(const OggChain& chain);
