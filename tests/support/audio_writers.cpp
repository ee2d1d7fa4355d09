/*
 * Builds audio files in memory for tests: 16-bit PCM WAV, Ogg Vorbis encoded with libvorbis, and
 * sine-tone samples to fill them. Ogg streams are reshaped by rewriting each page's serial number
 * and checksum. This gives chains, where whole streams follow one another, and groups, where
 * several streams' first pages sit side by side before the rest of one stream. write_bytes stores
 * any result on disk.
 */
#include "support/audio_writers.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "base/little_endian.h"

namespace test_support {

namespace {

// Appends the characters without the terminating NUL, as RIFF chunk tags need.
void put_text(std::vector<uint8_t>& out, const char* text) { out.insert(out.end(), text, text + std::strlen(text)); }

void append_page(std::vector<uint8_t>& out, const ogg_page& page) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

// Writes a 44-byte header and then the samples, interleaved, as little-endian 16-bit values. The
// RIFF size 36 + data is the file size minus its first 8 bytes. For 44100 Hz stereo the byte rate
// is 44100 × 2 × 2 = 176400 and the block alignment is 4.
std::vector<uint8_t> wav_file(int rate, int channels, const std::vector<int16_t>& samples) {
  std::vector<uint8_t> out;
  const uint32_t data_size = static_cast<uint32_t>(samples.size() * 2);
  put_text(out, "RIFF");
  append_le32(out, 36 + data_size);
  put_text(out, "WAVEfmt ");
  append_le32(out, 16);
  append_le16(out, 1);
  append_le16(out, static_cast<uint32_t>(channels));
  append_le32(out, static_cast<uint32_t>(rate));
  append_le32(out, static_cast<uint32_t>(rate * channels * 2));
  append_le16(out, static_cast<uint32_t>(channels * 2));
  append_le16(out, 16);
  put_text(out, "data");
  append_le32(out, data_size);
  for (int16_t s : samples) append_le16(out, static_cast<uint16_t>(s));
  return out;
}

std::vector<uint8_t> ogg_file(int rate, int channels, const std::vector<int16_t>& samples, int serial) {
  vorbis_info info;
  vorbis_info_init(&info);
  // Variable bitrate at quality 0.4; the return codes of the setup calls are not checked.
  vorbis_encode_init_vbr(&info, channels, rate, 0.4f);
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, serial);
  ogg_packet header, header_comment, header_code;
  vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &header_comment);
  ogg_stream_packetin(&stream, &header_code);
  std::vector<uint8_t> out;
  ogg_page page;
  while (ogg_stream_flush(&stream, &page)) append_page(out, page);
  // Frames are whole sample groups; a trailing partial group is ignored.
  const size_t frames = samples.size() / channels;
  constexpr size_t kPiece = 1024;
  size_t at = 0;
  bool ended = false;
  while (!ended) {
    // A piece of no frames marks the end of the stream.
    const size_t count = std::min(kPiece, frames - at);
    // At least one frame is asked for, even for the closing empty piece.
    float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(std::max<size_t>(count, 1)));
    for (size_t i = 0; i < count; ++i)
      for (int c = 0; c < channels; ++c) buffer[c][i] = samples[(at + i) * channels + c] / 32768.0f;
    vorbis_analysis_wrote(&dsp, static_cast<int>(count));
    at += count;
    ended = count == 0;
    // Each finished block is analysed and passed through bitrate management. Its packets then go
    // into the stream, which hands back pages as they fill.
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page)) append_page(out, page);
      }
    }
  }
  while (ogg_stream_flush(&stream, &page)) append_page(out, page);
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

// Every channel gets the same value. Amplitude is a fraction of full scale and must stay within 1
// for the product to fit int16. At 8000 Hz a 1000 Hz tone repeats every 8 frames.
std::vector<int16_t> sine_tone(int rate, int channels, int frames, double hz, double amplitude) {
  std::vector<int16_t> samples(size_t(frames) * channels);
  for (int i = 0; i < frames; ++i) {
    const auto value = static_cast<int16_t>(amplitude * 32767.0 * std::sin(2.0 * M_PI * hz * i / rate));
    for (int c = 0; c < channels; ++c) samples[size_t(i) * channels + c] = value;
  }
  return samples;
}

bool write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // False when the file could not be opened or the write failed.
  return static_cast<bool>(out);
}

std::vector<uint8_t> ogg_with_serial(std::vector<uint8_t> ogg, int serial) {
  // Walks whole pages. Each has a 27-byte header, then a segment table of header[26] entries whose
  // values add up to the body length. The walk stops once fewer than 27 bytes remain, and it
  // assumes the pages are well formed.
  for (size_t at = 0; at + 27 <= ogg.size();) {
    uint8_t* header = ogg.data() + at;
    const long header_len = 27 + header[26];
    long body_len = 0;
    for (long i = 27; i < header_len; ++i) body_len += header[i];
    // The serial is rewritten first, so the recomputed checksum covers it.
    write_le32(header + 14, static_cast<uint32_t>(serial));
    ogg_page page{header, header_len, header + header_len, body_len};
    ogg_page_checksum_set(&page);
    at += static_cast<size_t>(header_len + body_len);
  }
  return ogg;
}

std::vector<uint8_t> ogg_chain(const std::vector<uint8_t>& first, const std::vector<uint8_t>& next, int copies) {
  // The first stream gets serial 1 and the copies get 2, 3 and on, so every link in the chain has
  // its own serial.
  std::vector<uint8_t> chain = ogg_with_serial(first, 1);
  chain.reserve(first.size() + next.size() * static_cast<size_t>(copies));
  for (int copy = 0; copy < copies; ++copy) {
    const std::vector<uint8_t> stream = ogg_with_serial(next, copy + 2);
    chain.insert(chain.end(), stream.begin(), stream.end());
  }
  return chain;
}

std::vector<uint8_t> ogg_side_by_side(const std::vector<uint8_t>& stream, int copies) {
  // Measures the stream's first page from its segment table, as ogg_with_serial does.
  size_t first_page_size = 27 + stream[26];
  for (size_t i = 0; i < stream[26]; ++i) first_page_size += stream[27 + i];
  const std::vector<uint8_t> first_page(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(first_page_size));
  std::vector<uint8_t> out = first_page;
  // The copies take serials 2 up to copies + 1 and consist of the first page alone. Only the
  // original stream goes on after the group.
  for (int copy = 0; copy < copies; ++copy) {
    const std::vector<uint8_t> page = ogg_with_serial(first_page, copy + 2);
    out.insert(out.end(), page.begin(), page.end());
  }
  out.insert(out.end(), stream.begin() + static_cast<std::ptrdiff_t>(first_page_size), stream.end());
  return out;
}

std::vector<uint8_t> ogg_side_by_side_then_link(const std::vector<uint8_t>& stream, int copies,
                                                const std::vector<uint8_t>& link) {
  std::vector<uint8_t> out = ogg_side_by_side(stream, copies);
  // Serial copies + 2 is one past the last copy in the group, so the link does not reuse a grouped
  // serial.
  const std::vector<uint8_t> chained = ogg_with_serial(link, copies + 2);
  out.insert(out.end(), chained.begin(), chained.end());
  return out;
}

}  // namespace test_support
