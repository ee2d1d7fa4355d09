// Stream music: the engine's one-byte delta-coded "WADY" format, read
// straight from the music archive, decoded one second at a time into a
// four-second cyclic kit stream sound that plays while the frame loop keeps
// it three seconds ahead.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "formats/stream_audio.h"

constexpr int WADY_BUFFER_SECONDS = 4;

struct WadyStream {
  int buffer = -1;  // the kit stream sound
  std::string name;  // the entry's, for messages
  int open = 0;
  std::array<uint8_t, WADY_HEADER_SIZE> header{};
  std::FILE* file = nullptr;
  int channels = 0;
  int rate = 0;
  int scale = 0;
  uint32_t data_length = 0;
  uint32_t segment_size = 0;  // bytes of PCM per second
  uint64_t data_end = 0;      // absolute positions in the archive file
  uint64_t loop_position = 0;
  uint64_t read_position = 0;
  std::array<int16_t, 2> decoder{};
  std::array<int16_t, 2> loop_values{};
  int short_flag = 0;
  int write_segment = 0;
  int refill_counter = 0;
  int wrapped = 0;
  int fade = 0;
  int fade_step = 0;
  int volume = 0;  // the attenuation last set, hundredths of a decibel (0 loudest)
  std::vector<uint8_t> encoded;
  std::vector<int16_t> pcm;
  int StreamState = 0;  // 0 stopped, 1 playing, 2 paused
};

extern WadyStream g_wady;

void init_stream_audio();
// Opens the entry of that size at offset in the archive file; name is the
// entry's name for messages.
void open_wady_stream(const std::string& archive_path, uint32_t entry_offset, uint32_t entry_size,
                      const std::string& name);
void stop_stream_audio();
void update_stream_volume();
void start_stream_fade_out(int step);
void refill_stream_audio();
void pause_stream_audio();
void resume_stream_audio();
