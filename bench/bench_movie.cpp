// The kit's movie player per movie frame on a 640x480 MPEG-1 movie with
// real motion and sound: demuxing, decoding, converting to BGRA into the
// graph and queuing the sound, beside libavcodec decoding the same video
// packets alone (the goal's floor) and the video and sound packets alone
// (what no player can leave out). Aim: under 2 ms a frame on one core.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <string>
#include <vector>

#include "base/state_reset.h"
#include "bench_goals.h"
#include "kit/frame.h"
#include "kit/headless.h"
#include "kit/movie.h"
#include "kit/picture.h"
#include "platform/temp_folder.h"
#include "support/audio_writers.h"
#include "support/movie_writer.h"

namespace {

constexpr int kFrameMs = 40;  // 25 frames a second

// The movie file, written once into the engine's temporary folder (the kit
// reads absolute paths only there), which goes at exit.
const std::string& movie_path() {
  static const std::string path = [] {
    test_support::MovieRecipe recipe;
    recipe.width = 640;
    recipe.height = 480;
    recipe.duration_ms = 8000;
    recipe.motion = true;
    recipe.colours = {{0, 40, 90, 160}, {2000, 200, 120, 40}, {4000, 30, 160, 90}, {6000, 150, 50, 150}};
    const std::string file = platform::temp_file_path("BENCH.mpg");
    test_support::write_bytes(file, test_support::movie_file(recipe));
    return file;
  }();
  return path;
}

// Every movie frame: the kit's clock moves one movie frame on, and the movie
// is brought up to it as the compositor does.
void BM_MoviePlayerFrame(benchmark::State& state) {
  kit::set_headless(true);
  reset_engine_state();
  int graph = -1;
  for (auto _ : state) {
    if (graph == -1 || kit::GetMovieStateToGraph(graph) == 0) {
      state.PauseTiming();
      kit::DeleteGraph(graph);
      graph = kit::LoadGraph(movie_path().c_str());
      kit::PlayMovieToGraph(graph);
      state.ResumeTiming();
    }
    kit::set_virtual_clock(kit::virtual_clock() + kFrameMs - 16);
    kit::ScreenFlip();
    benchmark::DoNotOptimize(kit::GetMovieStateToGraph(graph));
  }
  kit::DeleteGraph(graph);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MoviePlayerFrame)->Unit(benchmark::kMillisecond)->Apply(bench_goals::best_of_five);

// The packets of the same movie, demuxed once, in file order.
struct DemuxedMovie {
  AVFormatContext* format = nullptr;
  int video = -1;
  int audio = -1;
  std::vector<AVPacket*> packets;

  DemuxedMovie() {
    if (avformat_open_input(&format, movie_path().c_str(), nullptr, nullptr) < 0) return;
    avformat_find_stream_info(format, nullptr);
    video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    audio = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(format, packet) >= 0) {
      packets.push_back(av_packet_clone(packet));
      av_packet_unref(packet);
    }
    av_packet_free(&packet);
  }
  ~DemuxedMovie() {
    for (AVPacket* packet : packets) av_packet_free(&packet);
    avformat_close_input(&format);
  }
  DemuxedMovie(const DemuxedMovie&) = delete;
  DemuxedMovie& operator=(const DemuxedMovie&) = delete;
};

// A single-threaded decoder of one stream, or null.
AVCodecContext* open_decoder(const DemuxedMovie& movie, int stream) {
  if (stream < 0) return nullptr;
  const AVCodecParameters* parameters = movie.format->streams[stream]->codecpar;
  const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
  AVCodecContext* decoder = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(decoder, parameters);
  decoder->thread_count = 1;
  avcodec_open2(decoder, codec, nullptr);
  return decoder;
}

// Each iteration decodes the packets up to and including the next video
// packet: with_sound, the sound packets on the way are decoded too.
void decode_frames(benchmark::State& state, bool with_sound) {
  const DemuxedMovie movie;
  AVCodecContext* video = open_decoder(movie, movie.video);
  AVCodecContext* audio = with_sound ? open_decoder(movie, movie.audio) : nullptr;
  if (!video || (with_sound && !audio)) {
    state.SkipWithError("no stream to decode");
    return;
  }
  AVFrame* frame = av_frame_alloc();
  size_t next = 0;
  for (auto _ : state) {
    for (bool fed_video = false; !fed_video;) {
      if (next == movie.packets.size()) {
        next = 0;
        avcodec_flush_buffers(video);
        if (audio) avcodec_flush_buffers(audio);
      }
      const AVPacket* packet = movie.packets[next++];
      AVCodecContext* decoder = packet->stream_index == movie.video ? video : nullptr;
      if (packet->stream_index == movie.audio) decoder = audio;
      if (!decoder) continue;
      avcodec_send_packet(decoder, packet);
      while (avcodec_receive_frame(decoder, frame) == 0) {
      }
      fed_video = decoder == video;
    }
  }
  state.SetItemsProcessed(state.iterations());
  av_frame_free(&frame);
  avcodec_free_context(&video);
  avcodec_free_context(&audio);
}

void BM_DecodeOnlyFrame(benchmark::State& state) { decode_frames(state, false); }
BENCHMARK(BM_DecodeOnlyFrame)->Unit(benchmark::kMillisecond)->Apply(bench_goals::best_of_five);

// The same with the movie's sound decoded too: what the player cannot leave
// out before it converts a picture or queues a sample.
void BM_DecodeVideoAndSoundFrame(benchmark::State& state) { decode_frames(state, true); }
BENCHMARK(BM_DecodeVideoAndSoundFrame)->Unit(benchmark::kMillisecond)->Apply(bench_goals::best_of_five);

}  // namespace

int main(int argc, char** argv) {
  return bench_goals::run_with_goals(
      argc, argv,
      {{"movie player, one 640x480 frame / decoding it alone", "BM_MoviePlayerFrame", "BM_DecodeOnlyFrame", 1.5, true},
       {"movie player / decoding its video and sound alone", "BM_MoviePlayerFrame", "BM_DecodeVideoAndSoundFrame", 0,
        true}});
}
