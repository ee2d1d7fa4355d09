// The kit's movie player. A movie decodes into its graph's pixels: each
// picture is converted straight into the graph (to opaque BGRA) when its
// time comes, and pictures already late are decoded but never converted.
// Its sound is resampled (libswresample) to the mixer's format and queued
// half a second ahead on a voice of the kit's mixer. The movie's clock is
// the sound it has played, or the kit's clock while no sound plays;
// headless, both run on the virtual clock, so runs repeat exactly.
//
// A movie advances at most once per presented frame, when its state is read
// or its graph drawn, and only within a budget: a few milliseconds with a
// window, a count of steps headless.
#include "kit/movie.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "base/report.h"
#include "base/state_reset.h"
#include "kit/frame_state.h"
#include "kit/headless.h"
#include "kit/movie_audio.h"
#include "kit/movie_internal.h"
#include "kit/movie_picture.h"
#include "kit/movie_source.h"
#include "kit/picture.h"
#include "kit/picture_store.h"
#include "kit/sound.h"

namespace kit {

namespace {

constexpr int kHeadlessStepsPerFrame = 64;
constexpr int kWindowBudgetMs = 4;
constexpr int kWindowStepsPerFrame = 4096;
constexpr int kFirstPictureSteps = 4096;
constexpr uint64_t kAudioAheadFrames = MIXER_RATE / 2;
constexpr size_t kMostQueuedVideoPackets = 256;
constexpr int64_t kPictureTimeoutMs = 1000;
constexpr int64_t kLongestLeadingSilenceMs = 1000;

int64_t kit_clock_ms() { return is_headless() ? virtual_clock() : static_cast<int64_t>(SDL_GetTicks()); }

// The work one advance may do: decoding steps, and with a window a few
// milliseconds (at least one step always runs).
class StepBudget {
 public:
  bool take() {
    ++steps_;
    if (is_headless()) return steps_ <= kHeadlessStepsPerFrame;
    return steps_ <= kWindowStepsPerFrame && (steps_ == 1 || steady_ms() - start_ms_ < kWindowBudgetMs);
  }

 private:
  int steps_ = 0;
  int64_t start_ms_ = steady_ms();
};

struct FrameFree {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

// Video packets read and not yet given to the decoder, oldest first. A
// packet given on is kept for the next one read, so queuing allocates no
// packet once the queue has grown to the movie's need.
class PacketQueue {
 public:
  bool empty() const { return queued_.empty(); }
  size_t size() const { return queued_.size(); }
  AVPacket* front() const { return queued_.front().get(); }

  // Takes the packet's data; a packet that cannot be allocated is dropped,
  // as a damaged one would be.
  void push(AVPacket* packet) {
    PacketPtr slot;
    if (spare_.empty()) {
      slot.reset(av_packet_alloc());
    } else {
      slot = std::move(spare_.back());
      spare_.pop_back();
    }
    if (!slot) return;
    av_packet_move_ref(slot.get(), packet);
    queued_.push_back(std::move(slot));
  }

  void pop() {
    av_packet_unref(queued_.front().get());
    spare_.push_back(std::move(queued_.front()));
    queued_.pop_front();
  }

 private:
  std::deque<PacketPtr> queued_;
  std::vector<PacketPtr> spare_;
};

enum class VideoStep { picture, fed, starving };

class Movie {
 public:
  Movie(int graph, std::unique_ptr<MovieSource> source, std::string path)
      : graph_(graph), source_(std::move(source)), path_(std::move(path)) {
    if (source_->audio) audio_ = std::make_unique<MovieAudio>();
    audio_ended_ = !audio_;
  }
  ~Movie() {
    swr_free(&resampler_);
    av_channel_layout_uninit(&resampler_layout_);
  }
  Movie(const Movie&) = delete;
  Movie& operator=(const Movie&) = delete;

  bool allocated() const { return frame_ && due_ && next_ && packet_; }
  bool load_first_picture();
  void advance_once();
  void play();
  void pause();
  bool playing() const { return playing_; }
  void set_gain(float gain) {
    if (audio_) audio_->set_gain(gain);
  }

 private:
  int64_t clock_ms() const;
  void anchor_clock(int64_t now);
  void follow_audio();
  void advance();
  void decode_up_to(int64_t now);
  bool wants_video() const { return !video_ended_ && !has_next_; }
  bool wants_audio() const {
    return audio_ && !audio_ended_ && pending_.empty() && audio_->queued() < kAudioAheadFrames;
  }
  VideoStep step_video(int64_t now);
  void take_video_frame(int64_t now);
  void show_due_picture();
  bool read_packet();
  void decode_audio_packet(const AVPacket* packet);
  void queue_audio_frame();
  bool resampler_fits(const AVFrame& frame);
  void queue_audio(const int16_t* samples, size_t frames);
  void write_pending_audio();
  void check_end(int64_t now);
  void finish();

  int graph_;
  std::unique_ptr<MovieSource> source_;
  std::string path_;
  std::unique_ptr<MovieAudio> audio_;
  FramePtr frame_{av_frame_alloc()};
  FramePtr due_{av_frame_alloc()};   // the latest picture whose time has come, not yet shown
  FramePtr next_{av_frame_alloc()};  // the first picture still to come
  PacketPtr packet_{av_packet_alloc()};
  PacketQueue video_packets_;
  PictureConverter converter_;
  SwrContext* resampler_ = nullptr;
  AVChannelLayout resampler_layout_{};
  int resampler_format_ = -1;
  int resampler_rate_ = 0;
  std::vector<int16_t> converted_;  // resampled sound, reused
  std::vector<int16_t> pending_;    // resampled sound the queue had no room for yet

  bool has_due_ = false;
  bool has_next_ = false;
  int64_t next_ms_ = 0;
  int64_t last_video_ms_ = 0;
  int64_t video_end_ms_ = 0;
  bool demux_ended_ = false;
  bool video_flushed_ = false;
  bool video_ended_ = false;
  bool audio_ended_ = false;
  bool audio_seen_ = false;

  bool playing_ = false;
  bool finished_ = false;
  int64_t anchor_ms_ = 0;       // the movie's time at the anchor
  int64_t anchor_kit_ms_ = 0;   // the kit's clock at the anchor
  uint64_t anchor_played_ = 0;  // sound frames played at the anchor
  bool audio_clock_ = false;    // the sound drives the clock
  int64_t last_picture_at_ = 0;  // the movie's time when the decoder last gave a picture
  uint64_t advanced_in_frame_ = UINT64_MAX;
};

int64_t Movie::clock_ms() const {
  if (!playing_) return anchor_ms_;
  if (audio_clock_) return anchor_ms_ + static_cast<int64_t>((audio_->played() - anchor_played_) * 1000 / MIXER_RATE);
  return anchor_ms_ + std::max<int64_t>(0, kit_clock_ms() - anchor_kit_ms_);
}

void Movie::anchor_clock(int64_t now) {
  anchor_ms_ = now;
  anchor_kit_ms_ = kit_clock_ms();
  audio_clock_ = audio_ && audio_->running();
  anchor_played_ = audio_ ? audio_->played() : 0;
}

// The sound drives the clock while its voice plays; when the voice runs dry
// (the sound ended, or its decoding fell behind) the kit's clock takes over
// from the same time, and queued sound starts a voice again.
void Movie::follow_audio() {
  if (!audio_) return;
  audio_->update();
  if (audio_clock_ && !audio_->running()) anchor_clock(clock_ms());
  if (playing_ && !audio_->running()) {
    const int64_t now = clock_ms();
    if (audio_->start()) anchor_clock(now);
  }
}

void Movie::play() {
  if (playing_ || finished_) return;
  const int64_t now = clock_ms();
  playing_ = true;
  if (audio_) audio_->start();
  anchor_clock(now);
}

void Movie::pause() {
  if (!playing_) return;
  if (audio_) audio_->update();
  const int64_t now = clock_ms();
  if (audio_) audio_->stop();
  playing_ = false;
  anchor_ms_ = now;
}

void Movie::finish() {
  finished_ = true;
  playing_ = false;
  if (audio_) audio_->stop();
}

void Movie::advance_once() {
  const uint64_t frame = presented_frame_count();
  if (advanced_in_frame_ == frame || finished_) return;
  advanced_in_frame_ = frame;
  advance();
}

void Movie::advance() {
  follow_audio();
  const int64_t now = clock_ms();
  decode_up_to(now);
  show_due_picture();
  follow_audio();
  if (playing_) check_end(now);
}

// Both streams played out ends the movie; a movie whose pictures stop
// coming for a second of its time is stopped.
void Movie::check_end(int64_t now) {
  const bool video_done = video_ended_ && !has_next_ && now >= video_end_ms_;
  const bool audio_done = !audio_ || (audio_ended_ && pending_.empty() && audio_->queued() == 0);
  if (video_done && audio_done) {
    finish();
  } else if (!video_ended_ && !has_next_ && now - last_picture_at_ > kPictureTimeoutMs) {
    print_report("movie %s: no picture for a second of movie time; stopped", path_.c_str());
    finish();
  }
}

void Movie::decode_up_to(int64_t now) {
  if (has_next_ && next_ms_ <= now) {
    av_frame_unref(due_.get());
    av_frame_move_ref(due_.get(), next_.get());
    has_due_ = true;
    has_next_ = false;
  }
  write_pending_audio();
  StepBudget budget;
  while (budget.take()) {
    if (wants_video() && step_video(now) != VideoStep::starving) continue;
    if (!wants_video() && !wants_audio()) break;
    if (!read_packet()) break;
  }
}

// One step of the video decoder: a picture out, or one packet (or the end)
// fed in, or nothing to feed.
VideoStep Movie::step_video(int64_t now) {
  AVCodecContext* decoder = source_->video;
  const int received = avcodec_receive_frame(decoder, frame_.get());
  if (received == 0) {
    take_video_frame(now);
    return VideoStep::picture;
  }
  if (received != AVERROR(EAGAIN)) {  // the end, or a decoder that cannot go on
    video_ended_ = true;
    return VideoStep::starving;
  }
  if (!video_packets_.empty()) {
    avcodec_send_packet(decoder, video_packets_.front());  // a packet that fails to decode is skipped
    video_packets_.pop();
    return VideoStep::fed;
  }
  if (demux_ended_ && !video_flushed_) {
    video_flushed_ = true;
    avcodec_send_packet(decoder, nullptr);
    return VideoStep::fed;
  }
  return VideoStep::starving;
}

// A picture's time comes from its timestamp, but never more than the
// picture timeout after the previous picture's: a damaged timestamp far
// ahead would otherwise hold the movie on one picture for its whole gap.
void Movie::take_video_frame(int64_t now) {
  const int64_t timestamp = frame_->best_effort_timestamp;
  const int64_t stamped = timestamp == AV_NOPTS_VALUE ? last_video_ms_ + source_->frame_ms
                                                      : source_->ms_of(timestamp, source_->video_stream);
  const int64_t ms = std::min(stamped, last_video_ms_ + kPictureTimeoutMs);
  last_video_ms_ = ms;
  video_end_ms_ = std::max(video_end_ms_, ms + source_->frame_ms);
  last_picture_at_ = now;
  if (ms <= now) {
    av_frame_unref(due_.get());
    av_frame_move_ref(due_.get(), frame_.get());
    has_due_ = true;
  } else {
    av_frame_move_ref(next_.get(), frame_.get());
    next_ms_ = ms;
    has_next_ = true;
  }
}

// Converts the due picture straight into the graph's pixels, whose slack
// takes libswscale's overhanging writes; scaled to the graph should the
// stream change its frame size.
void Movie::show_due_picture() {
  if (!has_due_) return;
  has_due_ = false;
  if (Graph* graph = find_graph(graph_)) {
    converter_.convert(*due_, graph->pixels.data(), graph->width, graph->height, graph->pitch());
  }
  av_frame_unref(due_.get());
}

// Reads one packet: video is queued for its decoder, sound decoded at once.
// At the end of the file the sound decoder is drained. False when nothing
// can be read now.
bool Movie::read_packet() {
  if (!pending_.empty() || video_packets_.size() >= kMostQueuedVideoPackets) return false;
  if (demux_ended_) {
    if (audio_ended_) return false;
    decode_audio_packet(nullptr);
    return true;
  }
  source_->arm_deadline();
  if (av_read_frame(source_->format, packet_.get()) < 0) {
    demux_ended_ = true;  // the end, or a file that cannot be read on
    return true;
  }
  if (packet_->stream_index == source_->video_stream) {
    video_packets_.push(packet_.get());
  } else if (packet_->stream_index == source_->audio_stream && audio_) {
    decode_audio_packet(packet_.get());
  }
  av_packet_unref(packet_.get());
  return true;
}

void Movie::decode_audio_packet(const AVPacket* packet) {
  AVCodecContext* decoder = source_->audio;
  if (avcodec_send_packet(decoder, packet) < 0 && packet) return;  // a packet that fails to decode is skipped
  while (avcodec_receive_frame(decoder, frame_.get()) == 0) {
    queue_audio_frame();
    av_frame_unref(frame_.get());
  }
  if (!packet) audio_ended_ = true;
}

void Movie::queue_audio_frame() {
  if (!audio_seen_) {
    // Sound that starts after the movie's start is preceded by silence, so
    // the sound's clock counts from the movie's start.
    audio_seen_ = true;
    const int64_t timestamp = frame_->best_effort_timestamp;
    if (timestamp != AV_NOPTS_VALUE) {
      const int64_t gap = std::clamp<int64_t>(source_->ms_of(timestamp, source_->audio_stream), 0,
                                              kLongestLeadingSilenceMs);
      audio_->write_silence(static_cast<size_t>(gap * MIXER_RATE / 1000));
    }
  }
  if (!resampler_fits(*frame_)) return;
  const int room = swr_get_out_samples(resampler_, frame_->nb_samples);
  if (room <= 0) return;
  converted_.resize(std::max(converted_.size(), size_t(room) * MovieAudio::kChannels));
  uint8_t* out[1] = {reinterpret_cast<uint8_t*>(converted_.data())};
  const int got = swr_convert(resampler_, out, room, const_cast<const uint8_t**>(frame_->extended_data),
                              frame_->nb_samples);
  if (got > 0) queue_audio(converted_.data(), static_cast<size_t>(got));
}

bool Movie::resampler_fits(const AVFrame& frame) {
  if (resampler_ && frame.format == resampler_format_ && frame.sample_rate == resampler_rate_ &&
      av_channel_layout_compare(&frame.ch_layout, &resampler_layout_) == 0)
    return true;
  swr_free(&resampler_);
  av_channel_layout_uninit(&resampler_layout_);
  if (frame.sample_rate <= 0 || frame.ch_layout.nb_channels < 1 || frame.ch_layout.nb_channels > 2) return false;
  AVChannelLayout stereo{};
  av_channel_layout_default(&stereo, MovieAudio::kChannels);
  // Older libswresample takes the input layout without const; it is only read.
  AVChannelLayout* input_layout = const_cast<AVChannelLayout*>(&frame.ch_layout);
  if (swr_alloc_set_opts2(&resampler_, &stereo, AV_SAMPLE_FMT_S16, MIXER_RATE, input_layout,
                          static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr) < 0 ||
      swr_init(resampler_) < 0) {
    swr_free(&resampler_);
    return false;
  }
  av_channel_layout_copy(&resampler_layout_, &frame.ch_layout);
  resampler_format_ = frame.format;
  resampler_rate_ = frame.sample_rate;
  return true;
}

// Sound the queue has no room for waits, in order, until it has.
void Movie::queue_audio(const int16_t* samples, size_t frames) {
  const size_t taken = pending_.empty() ? audio_->write(samples, frames) : 0;
  pending_.insert(pending_.end(), samples + taken * MovieAudio::kChannels, samples + frames * MovieAudio::kChannels);
}

void Movie::write_pending_audio() {
  if (pending_.empty()) return;
  const size_t taken = audio_->write(pending_.data(), pending_.size() / MovieAudio::kChannels);
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<ptrdiff_t>(taken * MovieAudio::kChannels));
}

// Decodes until the first picture and shows it, whatever its time.
bool Movie::load_first_picture() {
  constexpr int64_t kAnyTime = int64_t{1} << 50;
  for (int step = 0; step < kFirstPictureSteps && wants_video(); ++step) {
    const VideoStep done = step_video(kAnyTime);
    if (done == VideoStep::picture) {
      show_due_picture();
      last_picture_at_ = 0;
      return true;
    }
    if (done == VideoStep::starving && !read_packet()) return false;
  }
  return false;
}

// Never destroyed, like the kit's other tables whose contents reach other
// parts of the kit: the kit's end closes every movie (DxLib_End).
std::map<int, std::unique_ptr<Movie>>& movies() {
  static auto& all = *new std::map<int, std::unique_ptr<Movie>>;
  return all;
}

Movie* movie_of(int graph_handle) {
  const auto found = movies().find(graph_handle);
  return found == movies().end() ? nullptr : found->second.get();
}

// A graph of the frame size, opaque black until the first picture, with
// the converter's room after each row (rows start 64-byte aligned) and
// after the last.
int add_movie_graph(const MovieSource& source) {
  const AVCodecParameters& parameters = *source.format->streams[source.video_stream]->codecpar;
  Graph graph;
  graph.width = parameters.width;
  graph.height = parameters.height;
  constexpr int kRowAlignment = 16;  // pixels
  const int pitch = (graph.width + kConversionRowSlackBytes / 4 + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
  graph.row_slack = pitch - graph.width;
  graph.pixels.assign(graph.pitch() * (static_cast<size_t>(graph.height) + kConversionExtraRows), 0xFF000000u);
  return add_graph(std::move(graph));
}

int open_movie(const char* path, std::string& error) {
  std::unique_ptr<MovieSource> source;
  switch (open_movie_source(path, source, error)) {
    case MovieOpen::missing: return -1;
    case MovieOpen::damaged: error = error.empty() ? "damaged" : error; return -2;
    case MovieOpen::opened: break;
  }
  const int graph = add_movie_graph(*source);
  if (graph < 0) return -1;
  auto movie = std::make_unique<Movie>(graph, std::move(source), path);
  if (!movie->allocated() || !movie->load_first_picture()) {
    DeleteGraph(graph);
    error = "no picture";
    return -2;
  }
  movies()[graph] = std::move(movie);
  return graph;
}

const bool movies_reset_registered = register_state_reset(close_all_movies);

}  // namespace

int load_movie_graph(const char* path, std::string& error) {
  int graph = -1;
  try {
    graph = open_movie(path, error);
  } catch (const std::bad_alloc&) {
    error = "out of memory";
    graph = -2;
  }
  if (graph == -1) error.clear();
  return graph < 0 ? -1 : graph;
}

void advance_movie_of_graph(int graph_handle) {
  if (Movie* movie = movie_of(graph_handle)) movie->advance_once();
}

void close_movie_of_graph(int graph_handle) { movies().erase(graph_handle); }

bool graph_plays_movie(int graph_handle) { return movie_of(graph_handle) != nullptr; }

void close_all_movies() { movies().clear(); }

int PlayMovieToGraph(int graph_handle, int, int) {
  Movie* movie = movie_of(graph_handle);
  if (!movie) return -1;
  movie->play();
  return 0;
}

int PauseMovieToGraph(int graph_handle) {
  Movie* movie = movie_of(graph_handle);
  if (!movie) return -1;
  movie->pause();
  return 0;
}

int GetMovieStateToGraph(int graph_handle) {
  Movie* movie = movie_of(graph_handle);
  if (!movie) return -1;
  movie->advance_once();
  return movie->playing() ? 1 : 0;
}

int SetMovieVolumeToGraph(int volume, int graph_handle) {
  Movie* movie = movie_of(graph_handle);
  if (!movie) return -1;
  movie->set_gain(static_cast<float>(std::clamp(volume, 0, 10000)) / 10000.0f);
  return 0;
}

}  // namespace kit
