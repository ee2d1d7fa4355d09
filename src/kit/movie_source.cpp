/*
 * Opens an MPEG movie from a kit file through custom I/O callbacks, restricted to the MPEG
 * demuxers and the MPEG-1/2 video and MPEG audio decoders. open_movie_source builds a MovieSource,
 * probes it, keeps the first MPEG video and audio streams, opens single-thread decoders and
 * records the start time and frame length. If any step fails, the unfinished source is destroyed,
 * and its destructor frees whatever was set up. The callbacks and the interrupt check
 * past_deadline. It gives up on a stop signal, after a count of checks in headless runs, or five
 * seconds after arm_deadline. ms_of turns stream timestamps into milliseconds from the movie's
 * start.
 */
#include "kit/movie_source.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "kit/headless.h"
#include "kit/movie_internal.h"
#include "kit/picture_store.h"
#include "kit/stop_signals.h"

namespace kit {

namespace {

constexpr int kIoBufferBytes = 32 * 1024;
// A backstop only: no call should come near it on a sound file.
constexpr int64_t kDeadlineMs = 5000;
// Probing reads at most this much of the file and this much movie time.
constexpr int64_t kProbeBytes = 1 << 20;
constexpr int64_t kAnalyseMicroseconds = 2 * int64_t{AV_TIME_BASE};
constexpr int kMaxStreams = 16;
// Frame times are kept far from the int64 limits so sums cannot overflow.
constexpr int64_t kLargestMs = int64_t{1} << 40;
constexpr const char* kFormats = "mpeg,mpegvideo";
constexpr const char* kDecoders = "mpeg1video,mpeg2video,mp1,mp1float,mp2,mp2float,mp3,mp3float";

MovieSource& source_of(void* opaque) { return *static_cast<MovieSource*>(opaque); }

// Returning AVERROR_EXIT once past the deadline makes the demuxer abandon the read. A read of zero
// bytes reports end of file.
int read_callback(void* opaque, uint8_t* buffer, int size) {
  MovieSource& source = source_of(opaque);
  if (source.past_deadline()) return AVERROR_EXIT;
  const size_t got = file_read(buffer, 1, static_cast<size_t>(std::max(size, 0)), source.file);
  return got == 0 ? AVERROR_EOF : static_cast<int>(got);
}

int64_t seek_callback(void* opaque, int64_t offset, int whence) {
  MovieSource& source = source_of(opaque);
  // AVSEEK_SIZE is answered by seeking to the end and then restoring the position.
  whence &= ~AVSEEK_FORCE;
  if (whence == AVSEEK_SIZE) {
    const int64_t here = file_tell(source.file);
    if (file_seek(source.file, 0, 2) != 0) return -1;
    const int64_t size = file_tell(source.file);
    file_seek(source.file, here, 0);
    return size;
  }
  // Maps the whence values to the origins file_seek takes here: 1 from the current position, 2
  // from the end, and 0 from the start.
  const int origin = whence == SEEK_CUR ? 1 : whence == SEEK_END ? 2 : 0;
  if (file_seek(source.file, offset, origin) != 0) return -1;
  return file_tell(source.file);
}

int interrupt_callback(void* opaque) { return source_of(opaque).past_deadline() ? 1 : 0; }

bool is_mpeg_video(AVCodecID id) { return id == AV_CODEC_ID_MPEG1VIDEO || id == AV_CODEC_ID_MPEG2VIDEO; }
bool is_mpeg_audio(AVCodecID id) { return id == AV_CODEC_ID_MP1 || id == AV_CODEC_ID_MP2 || id == AV_CODEC_ID_MP3; }

// One thread a decoder: the decoding is light, and runs repeat exactly.
AVCodecContext* open_decoder(const AVCodecParameters* parameters) {
  // Returns null when no decoder exists, allocation fails, or the parameters or the open are
  // refused.
  const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
  if (!codec) return nullptr;
  AVCodecContext* context = avcodec_alloc_context3(codec);
  if (!context) return nullptr;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "codec_whitelist", kDecoders, 0);
  context->thread_count = 1;
  const bool opened =
      avcodec_parameters_to_context(context, parameters) >= 0 && avcodec_open2(context, codec, &options) >= 0;
  av_dict_free(&options);
  if (!opened) avcodec_free_context(&context);
  return context;
}

bool set_up_io(MovieSource& source) {
  auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferBytes));
  if (!buffer) return false;
  // From here the I/O context holds the buffer; only on failure is it freed directly.
  source.io = avio_alloc_context(buffer, kIoBufferBytes, 0, &source, read_callback, nullptr, seek_callback);
  if (!source.io) {
    av_free(buffer);
    return false;
  }
  source.format = avformat_alloc_context();
  // A failure here leaves io in the source, and the destructor frees it.
  if (!source.format) return false;
  AVFormatContext& format = *source.format;
  format.pb = source.io;
  format.flags |= AVFMT_FLAG_CUSTOM_IO;
  format.interrupt_callback = {interrupt_callback, &source};
  format.probesize = kProbeBytes;
  format.max_analyze_duration = kAnalyseMicroseconds;
  format.max_streams = kMaxStreams;
  // The whitelists are av_malloc copies, freed along with the format context.
  format.format_whitelist = av_strdup(kFormats);
  format.codec_whitelist = av_strdup(kDecoders);
  return format.format_whitelist && format.codec_whitelist;
}

// Picks the first MPEG video and MPEG audio streams; the rest are dropped
// unread.
void choose_streams(MovieSource& source) {
  for (unsigned i = 0; i < source.format->nb_streams; ++i) {
    AVStream* stream = source.format->streams[i];
    const AVCodecParameters* parameters = stream->codecpar;
    // A stream without a positive time base is discarded even if its codec matches.
    const bool valid_time_base = stream->time_base.num > 0 && stream->time_base.den > 0;
    if (valid_time_base && parameters->codec_type == AVMEDIA_TYPE_VIDEO && is_mpeg_video(parameters->codec_id) &&
        source.video_stream < 0) {
      source.video_stream = static_cast<int>(i);
    } else if (valid_time_base && parameters->codec_type == AVMEDIA_TYPE_AUDIO &&
               is_mpeg_audio(parameters->codec_id) && source.audio_stream < 0) {
      source.audio_stream = static_cast<int>(i);
    } else {
      stream->discard = AVDISCARD_ALL;
    }
  }
}

int frame_ms_of(AVFormatContext* format, AVStream* stream) {
  const AVRational rate = av_guess_frame_rate(format, stream, nullptr);
  // Falls back to 40 ms when no rate can be guessed. At 30000/1001 fps, llround(33.37) gives 33;
  // results are clamped to 1..1000 ms.
  if (rate.num <= 0 || rate.den <= 0) return 40;
  return static_cast<int>(std::clamp<int64_t>(std::llround(1000.0 * rate.den / rate.num), 1, 1000));
}

MovieOpen fail(std::string& error, const char* why) {
  error = why;
  return MovieOpen::damaged;
}

}  // namespace

int64_t steady_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

MovieSource::~MovieSource() {
  avcodec_free_context(&video);
  avcodec_free_context(&audio);
  avformat_close_input(&format);  // frees the format context, never the custom I/O context
  if (io) {
    // The buffer is freed through io->buffer, since avio may have replaced the one it was given.
    av_freep(&io->buffer);
    avio_context_free(&io);
  }
  if (file) file_close(file);
}

void MovieSource::arm_deadline() {
  deadline_ms = steady_ms() + kDeadlineMs;
  guard_checks = 0;
}

bool MovieSource::past_deadline() {
  if (stop_signal() != 0) return true;  // the run is ending: no read waits for the source
  // Headless runs count the checks instead of reading the clock, so they fail at the same point
  // every time.
  if (is_headless()) return ++guard_checks > kHeadlessGuardChecks;
  return steady_ms() > deadline_ms;
}

int64_t MovieSource::ms_of(int64_t timestamp, int stream) const {
  // With a time base of 1/90000, a timestamp of 180000 is 2000 ms, and a start_ms of 500 leaves
  // 1500.
  const int64_t ms = av_rescale_q(timestamp, format->streams[stream]->time_base, AVRational{1, 1000}) - start_ms;
  return std::clamp(ms, -kLargestMs, kLargestMs);
}

MovieOpen open_movie_source(const char* path, std::unique_ptr<MovieSource>& result, std::string& error) {
  // A null path counts as a missing file.
  const FileHandle file = path ? file_open(path) : 0;
  if (!file) return MovieOpen::missing;
  av_log_set_level(AV_LOG_QUIET);  // damaged files are reported by the kit, in one line
  auto source = std::make_unique<MovieSource>();
  source->file = file;
  source->arm_deadline();
  if (!set_up_io(*source)) return fail(error, "out of memory");
  // The URL is empty because reads go through the custom I/O. On failure, avformat_open_input
  // frees the format context and sets it to null.
  if (avformat_open_input(&source->format, "", nullptr, nullptr) < 0) return fail(error, "not an MPEG movie");
  // Re-armed so that stream probing gets its own five seconds.
  source->arm_deadline();
  if (avformat_find_stream_info(source->format, nullptr) < 0) return fail(error, "damaged stream headers");
  choose_streams(*source);
  if (source->video_stream < 0) return fail(error, "no MPEG video stream");
  AVStream* video = source->format->streams[source->video_stream];
  // The frame size is checked before any decoder is opened.
  if (!picture_size_allowed(video->codecpar->width, video->codecpar->height)) return fail(error, "frame size not supported");
  source->video = open_decoder(video->codecpar);
  if (!source->video) return fail(error, "video decoder not opened");
  if (source->audio_stream >= 0) {
    source->audio = open_decoder(source->format->streams[source->audio_stream]->codecpar);
    if (!source->audio) {  // plays without sound
      source->format->streams[source->audio_stream]->discard = AVDISCARD_ALL;
      source->audio_stream = -1;
    }
  }
  const int64_t start = source->format->start_time;
  // start_time is in AV_TIME_BASE units (microseconds): 522000 becomes 522 ms. An unknown start
  // counts as 0.
  source->start_ms = start == AV_NOPTS_VALUE ? 0 : start / (AV_TIME_BASE / 1000);
  source->frame_ms = frame_ms_of(source->format, video);
  // result is set only on success.
  result = std::move(source);
  return MovieOpen::opened;
}

bool is_movie_path(const char* path) {
  if (!path) return false;
  std::string name(path);
  // Lowercases ASCII only, so "CLIP.MPG" matches but "clip.mpg2" does not.
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  return name.ends_with(".mpg") || name.ends_with(".mpeg");
}

}  // namespace kit
