/*
 * Encodes a synthetic MPEG program stream entirely in memory with FFmpeg. movie_file opens a
 * dynamic-buffer output, the video encoder and, when sound is asked for, an MP2 encoder;
 * write_streams then feeds picture and tone frames in time order through encode, which hands every
 * finished packet to the muxer. Muxer owns all the FFmpeg objects, so each early return frees
 * them. Pictures come from the recipe's colour schedule or the caller's BGRA callback, converted
 * to YUV 4:2:0 with integer studio-range formulas, and bit-exact flags are set on the format and
 * both codecs.
 */
#include "support/movie_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

namespace test_support {

namespace {

constexpr int kAudioRate = 48000;

struct Muxer {
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  AVStream* video_stream = nullptr;
  AVStream* audio_stream = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;

  // pb is still open only on a failure path; after success movie_file has closed it and set it to
  // null, so the buffer is never closed twice.
  ~Muxer() {
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    av_frame_free(&frame);
    av_packet_free(&packet);
    if (format && format->pb) {
      uint8_t* bytes = nullptr;
      avio_close_dyn_buf(format->pb, &bytes);
      av_free(bytes);
    }
    avformat_free_context(format);
  }
};

AVCodecContext* open_encoder(const char* name, Muxer& muxer, void (*configure)(AVCodecContext&, const MovieRecipe&),
                             const MovieRecipe& recipe, AVStream*& stream) {
  const AVCodec* codec = avcodec_find_encoder_by_name(name);
  if (!codec) return nullptr;
  AVCodecContext* context = avcodec_alloc_context3(codec);
  if (!context) return nullptr;
  configure(*context, recipe);
  context->flags |= AV_CODEC_FLAG_BITEXACT;
  if (muxer.format->oformat->flags & AVFMT_GLOBALHEADER) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // A stream added before a failed avcodec_open2 stays in the format and is freed with it by
  // Muxer.
  stream = avformat_new_stream(muxer.format, nullptr);
  if (avcodec_open2(context, codec, nullptr) < 0 || !stream ||
      avcodec_parameters_from_context(stream->codecpar, context) < 0) {
    avcodec_free_context(&context);
    return nullptr;
  }
  // The muxer may change the stream's time base when the header is written, which is why encode
  // rescales every packet.
  stream->time_base = context->time_base;
  return context;
}

void configure_video(AVCodecContext& context, const MovieRecipe& recipe) {
  context.width = recipe.width;
  context.height = recipe.height;
  // A time base of 1/fps makes a picture's pts its index: at 25 fps picture 3 is shown at 120 ms.
  context.time_base = AVRational{1, recipe.fps};
  context.framerate = AVRational{recipe.fps, 1};
  context.pix_fmt = AV_PIX_FMT_YUV420P;
  context.gop_size = 12;
  // With no B-frames, decode order equals display order.
  context.max_b_frames = 0;
  // Two bits per pixel per second: 64 x 48 at 25 fps gives 153600.
  context.bit_rate = int64_t{recipe.width} * recipe.height * recipe.fps * 2;
}

void configure_audio(AVCodecContext& context, const MovieRecipe&) {
  context.sample_rate = kAudioRate;
  context.sample_fmt = AV_SAMPLE_FMT_S16;
  av_channel_layout_default(&context.ch_layout, 2);
  context.bit_rate = 128000;
  context.time_base = AVRational{1, kAudioRate};
}

// Sends a frame (or the end) and writes every packet that comes out.
bool encode(Muxer& muxer, AVCodecContext* encoder, AVStream* stream, const AVFrame* frame) {
  if (avcodec_send_frame(encoder, frame) < 0) return false;
  // Drains every packet that is ready; the loop ends when the encoder wants more input or, after
  // the null flush frame, has nothing left.
  while (avcodec_receive_packet(encoder, muxer.packet) == 0) {
    av_packet_rescale_ts(muxer.packet, encoder->time_base, stream->time_base);
    muxer.packet->stream_index = stream->index;
    if (av_interleaved_write_frame(muxer.format, muxer.packet) < 0) return false;
  }
  return true;
}

struct Yuv {
  int y, u, v;
};

Yuv yuv_of(int r, int g, int b) {
  // Integer RGB to Y, U, V with rounding; pure red (255, 0, 0) gives Y 82, U 90 (the right shift
  // floors -9562 to -38) and V 240.
  return {((66 * r + 129 * g + 25 * b + 128) >> 8) + 16, ((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128,
          ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128};
}

// The solid colour of the time, with the moving pattern when asked for.
void fill_colour(AVFrame& frame, const MovieRecipe& recipe, int index) {
  const MovieColour c = movie_colour_at(recipe, index * 1000 / recipe.fps);
  const Yuv colour = yuv_of(c.r, c.g, c.b);
  for (int row = 0; row < recipe.height; ++row) {
    uint8_t* line = frame.data[0] + row * frame.linesize[0];
    for (int x = 0; x < recipe.width; ++x) {
      // A sawtooth from -32 to 31 with a period of 64 pixels, slanted by half a pixel per row and
      // moved 4 pixels per picture; the sum is clamped to the luma range 16 to 235.
      const int stripe = recipe.motion ? ((x + row / 2 + index * 4) & 63) - 32 : 0;
      line[x] = static_cast<uint8_t>(std::clamp(colour.y + stripe, 16, 235));
    }
  }
  // Chroma planes are half size rounded up, so a width of 65 fills 33 samples per row.
  for (int row = 0; row < (recipe.height + 1) / 2; ++row) {
    std::memset(frame.data[1] + row * frame.linesize[1], colour.u, (recipe.width + 1) / 2);
    std::memset(frame.data[2] + row * frame.linesize[2], colour.v, (recipe.width + 1) / 2);
  }
}

// The caller's picture of the time; each chroma sample is the mean of the
// two by two pixels it covers.
bool fill_drawn(AVFrame& frame, const MovieRecipe& recipe, int index) {
  const std::vector<uint8_t>& bgra = recipe.picture(index * 1000 / recipe.fps);
  // A picture of the wrong size fails the whole movie, and movie_file returns empty.
  if (bgra.size() != size_t(recipe.width) * recipe.height * 4) return false;
  auto pixel = [&](int x, int row) {
    // Clamping x repeats the last column for odd widths: with width 5, chroma column 2 reads pixel
    // 4 twice.
    const uint8_t* p = &bgra[(size_t(row) * recipe.width + std::min(x, recipe.width - 1)) * 4];
    return yuv_of(p[2], p[1], p[0]);
  };
  for (int row = 0; row < recipe.height; ++row) {
    for (int x = 0; x < recipe.width; ++x) frame.data[0][row * frame.linesize[0] + x] = static_cast<uint8_t>(pixel(x, row).y);
  }
  for (int row = 0; row < (recipe.height + 1) / 2; ++row) {
    // Likewise the last row stands in for the missing one below when the height is odd.
    const int below = std::min(2 * row + 1, recipe.height - 1);
    for (int x = 0; x < (recipe.width + 1) / 2; ++x) {
      const Yuv corners[4] = {pixel(2 * x, 2 * row), pixel(2 * x + 1, 2 * row), pixel(2 * x, below), pixel(2 * x + 1, below)};
      int u = 0, v = 0;
      for (const Yuv& corner : corners) u += corner.u, v += corner.v;
      // Rounded mean of the four samples: a sum of 361 gives (361 + 2) / 4 = 90.
      frame.data[1][row * frame.linesize[1] + x] = static_cast<uint8_t>((u + 2) / 4);
      frame.data[2][row * frame.linesize[2] + x] = static_cast<uint8_t>((v + 2) / 4);
    }
  }
  return true;
}

bool fill_picture(AVFrame& frame, const MovieRecipe& recipe, int index) {
  frame.format = AV_PIX_FMT_YUV420P;
  frame.width = recipe.width;
  frame.height = recipe.height;
  // The buffer is allocated on the first call and reused; av_frame_make_writable copies it when
  // the encoder still holds a reference.
  if (!frame.buf[0] && av_frame_get_buffer(&frame, 0) < 0) return false;
  if (av_frame_make_writable(&frame) < 0) return false;
  if (recipe.picture) {
    if (!fill_drawn(frame, recipe, index)) return false;
  } else {
    fill_colour(frame, recipe, index);
  }
  frame.pts = index;
  return true;
}

// The tone's level at time t: full, then falling linearly to 0 over the
// fade at the movie's end.
double tone_level(const MovieRecipe& recipe, double t) {
  if (recipe.tone_fade_out_ms <= 0) return 1.0;
  const double left_ms = recipe.duration_ms - t * 1000;
  // Duration 1000 ms with a 200 ms fade: at t = 0.9 s, 100 ms are left and the level is 0.5.
  return std::clamp(left_ms / recipe.tone_fade_out_ms, 0.0, 1.0);
}

bool fill_tone(AVFrame& frame, const MovieRecipe& recipe, AVCodecContext& encoder, int64_t first_sample) {
  frame.format = encoder.sample_fmt;
  frame.nb_samples = encoder.frame_size;
  frame.sample_rate = encoder.sample_rate;
  if (av_channel_layout_copy(&frame.ch_layout, &encoder.ch_layout) < 0) return false;
  if (!frame.buf[0] && av_frame_get_buffer(&frame, 0) < 0) return false;
  if (av_frame_make_writable(&frame) < 0) return false;
  auto* samples = reinterpret_cast<int16_t*>(frame.data[0]);
  for (int i = 0; i < frame.nb_samples; ++i) {
    const double t = double(first_sample + i) / kAudioRate;
    const double level = recipe.tone_amplitude * tone_level(recipe, t);
    // Amplitude 0.5 peaks at 16384; the sample is written to both interleaved stereo channels.
    const auto value = static_cast<int16_t>(std::lround(32767.0 * level * std::sin(2 * M_PI * recipe.tone_hz * t)));
    samples[2 * i] = samples[2 * i + 1] = value;
  }
  // The audio time base is 1/48000, so pts counts samples.
  frame.pts = first_sample;
  return true;
}

bool write_streams(Muxer& muxer, const MovieRecipe& recipe) {
  // Counts truncate: 1000 ms at 25 fps is 25 pictures and 48000 samples.
  const int pictures = recipe.duration_ms * recipe.fps / 1000;
  const int64_t samples = int64_t{recipe.duration_ms} * kAudioRate / 1000;
  int picture = 0;
  int64_t sample = 0;
  AVFrame* video_frame = av_frame_alloc();
  bool ok = video_frame != nullptr;
  // Pictures and sound in time order, so the muxer interleaves them.
  while (ok && (picture < pictures || (muxer.audio && sample < samples))) {
    // Compares picture / fps with sample / 48000 without dividing: picture 1 (40 ms) goes first
    // only until sample passes 1920.
    const bool picture_first = !muxer.audio || sample >= samples ||
                               (picture < pictures && int64_t{picture} * kAudioRate < sample * recipe.fps);
    if (picture_first) {
      ok = fill_picture(*video_frame, recipe, picture++) && encode(muxer, muxer.video, muxer.video_stream, video_frame);
    } else {
      ok = fill_tone(*muxer.frame, recipe, *muxer.audio, sample) &&
           encode(muxer, muxer.audio, muxer.audio_stream, muxer.frame);
      // Whole frames only, so the last tone frame may reach past the duration.
      sample += muxer.audio->frame_size;
    }
  }
  av_frame_free(&video_frame);
  // A null frame flushes each encoder's delayed packets, video before audio.
  ok = ok && encode(muxer, muxer.video, muxer.video_stream, nullptr);
  if (ok && muxer.audio) ok = encode(muxer, muxer.audio, muxer.audio_stream, nullptr);
  return ok;
}

}  // namespace

MovieColour movie_colour_at(const MovieRecipe& recipe, int ms) {
  MovieColour colour{};
  // The last colour whose from_ms has passed wins, so colours must be listed in rising order;
  // before any has started the result is black.
  for (const MovieColour& c : recipe.colours)
    if (c.from_ms <= ms) colour = c;
  return colour;
}

std::vector<uint8_t> movie_file(const MovieRecipe& recipe) {
  av_log_set_level(AV_LOG_QUIET);
  Muxer muxer;
  // The "mpeg" format is FFmpeg's MPEG program stream muxer.
  if (avformat_alloc_output_context2(&muxer.format, nullptr, "mpeg", nullptr) < 0) return {};
  muxer.format->flags |= AVFMT_FLAG_BITEXACT;
  muxer.frame = av_frame_alloc();
  muxer.packet = av_packet_alloc();
  if (!muxer.frame || !muxer.packet || avio_open_dyn_buf(&muxer.format->pb) < 0) return {};
  muxer.video = open_encoder(recipe.video_encoder.c_str(), muxer, configure_video, recipe, muxer.video_stream);
  if (!muxer.video) return {};
  if (recipe.sound) {
    muxer.audio = open_encoder("mp2", muxer, configure_audio, recipe, muxer.audio_stream);
    if (!muxer.audio) return {};
  }
  // The header must precede all packets, and the trailer follows both flushes.
  if (avformat_write_header(muxer.format, nullptr) < 0 || !write_streams(muxer, recipe) ||
      av_write_trailer(muxer.format) < 0)
    return {};
  uint8_t* bytes = nullptr;
  const int size = avio_close_dyn_buf(muxer.format->pb, &bytes);
  // Cleared so the Muxer destructor does not close the buffer again.
  muxer.format->pb = nullptr;
  // A negative size from a failed close gives an empty file instead of a bad range.
  std::vector<uint8_t> file(bytes, bytes + std::max(size, 0));
  av_free(bytes);
  return file;
}

}  // namespace test_support
