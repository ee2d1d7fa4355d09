// Opening a movie file for the kit's player: the file read through the
// kit's file layer by a custom I/O context (never by path, so no protocol or
// URL is ever reached), probed within bounds, and accepted only as an MPEG
// program or elementary stream with MPEG-1/2 video and, optionally, MPEG
// audio. Every call into libavformat runs against a guard against a stalled
// source: a deadline in a window, a count of checks in a headless run.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <memory>
#include <string>

#include "kit/kit_file_layer.h"

namespace kit {

// A headless run, which must repeat exactly on any machine, gives up after
// this many checks of the guard (reads and libavformat's interrupt
// questions) instead of after 5 s.
constexpr int64_t kHeadlessGuardChecks = 1 << 20;

struct MovieSource {
  FileHandle file = 0;
  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;  // nullptr: no sound
  int video_stream = -1;
  int audio_stream = -1;
  int64_t start_ms = 0;  // the file's start time; frame times count from it
  int frame_ms = 40;     // one video frame, from the frame rate
  int64_t deadline_ms = 0;  // steady-clock time after which I/O and libavformat give up
  int64_t guard_checks = 0;  // headless: the guard's checks since it was armed

  MovieSource() = default;
  ~MovieSource();
  MovieSource(const MovieSource&) = delete;
  MovieSource& operator=(const MovieSource&) = delete;

  // Gives the next call into libavformat a fresh guard.
  void arm_deadline();
  // Whether the guard ran out, or a stop signal came; each question is one
  // check of the guard.
  bool past_deadline();
  // A stream time in milliseconds from the file's start.
  int64_t ms_of(int64_t timestamp, int stream) const;
};

// The steady clock in milliseconds, for the sources' deadlines and the
// player's decoding budget.
int64_t steady_ms();

enum class MovieOpen { opened, missing, damaged };

// Opens path; on damaged, error says why.
MovieOpen open_movie_source(const char* path, std::unique_ptr<MovieSource>& source, std::string& error);

}  // namespace kit
