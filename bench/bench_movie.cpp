// The kit's movie player per movie frame on a 640x480 MPEG-1 movie with
// real motion and sound: demuxing, decoding, converting to BGRA into the
// graph and queuing the sound, beside libavcodec decoding the same video
// packets alone (the floor). Aim: under 2 ms a frame on one core.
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

// The video packets of the same movie, demuxed once.
std::vector<AVPacket*> video_packets(const AVCodecParameters*& parameters, AVFormatContext*& format) {
  std::vector<AVPacket*> packets;
  if (avformat_open_input(&format, movie_path().c_str(), nullptr, nullptr) < 0) return packets;
  avformat_find_stream_info(format, nullptr);
  const int video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (video < 0) return packets;
  parameters = format->streams[video]->codecpar;
  AVPacket* packet = av_packet_alloc();
  while (av_read_frame(format, packet) >= 0) {
    if (packet->stream_index == video) packets.push_back(av_packet_clone(packet));
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  return packets;
}

void BM_DecodeOnlyFrame(benchmark::State& state) {
  const AVCodecParameters* parameters = nullptr;
  AVFormatContext* format = nullptr;
  std::vector<AVPacket*> packets = video_packets(parameters, format);
  if (packets.empty()) {
    state.SkipWithError("no video packets");
    return;
  }
  const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
  AVCodecContext* decoder = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(decoder, parameters);
  decoder->thread_count = 1;
  avcodec_open2(decoder, codec, nullptr);
  AVFrame* frame = av_frame_alloc();
  size_t next = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    if (next == packets.size()) {
      next = 0;
      avcodec_flush_buffers(decoder);
    }
    avcodec_send_packet(decoder, packets[next++]);
    while (avcodec_receive_frame(decoder, frame) == 0) ++frames;
  }
  state.SetItemsProcessed(frames);
  av_frame_free(&frame);
  avcodec_free_context(&decoder);
  for (AVPacket* packet : packets) av_packet_free(&packet);
  avformat_close_input(&format);
}
BENCHMARK(BM_DecodeOnlyFrame)->Unit(benchmark::kMillisecond)->Apply(bench_goals::best_of_five);

}  // namespace

int main(int argc, char** argv) {
  return bench_goals::run_with_goals(
      argc, argv, {{"movie player, one 640x480 frame / decoding it alone", "BM_MoviePlayerFrame", "BM_DecodeOnlyFrame", 1.5,
                    true}});
}
