#include "authoring/file_content.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace authoring {

namespace {

// The first bytes of a file: enough for every signature below (an Ogg
// page header has at most 255 segment sizes).
constexpr size_t HEAD_SIZE = 512;
constexpr size_t OGG_SEGMENT_COUNT_AT = 26;

bool has_at(std::string_view head, size_t at, std::string_view signature) {
  return head.size() >= at + signature.size() && head.substr(at, signature.size()) == signature;
}

// Printable ASCII, line breaks and tabs, and the bytes of UTF-8 or
// Shift-JIS text: no control bytes.
bool looks_like_text(std::string_view head) {
  return std::all_of(head.begin(), head.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 || c == '\n' || c == '\r' || c == '\t';
  });
}

FileContent content_of(std::string_view head) {
  if (head.empty()) return FileContent::Empty;
  // An Ogg Vorbis stream's first packet, after the first page's header and
  // its segment sizes, is the Vorbis identification header.
  if (has_at(head, 0, "OggS")) {
    const size_t first_packet = head.size() > OGG_SEGMENT_COUNT_AT
                                    ? OGG_SEGMENT_COUNT_AT + 1 + static_cast<uint8_t>(head[OGG_SEGMENT_COUNT_AT])
                                    : head.size();
    return has_at(head, first_packet, "\x01vorbis") ? FileContent::OggVorbis : FileContent::OtherOgg;
  }
  if (has_at(head, 0, "RIFF") && has_at(head, 8, "WAVE")) return FileContent::Wav;
  if (has_at(head, 0, "\x89PNG\r\n\x1a\n")) return FileContent::Png;
  if (has_at(head, 0, "\xFF\xD8\xFF")) return FileContent::Jpeg;
  if (has_at(head, 0, "BM")) return FileContent::Bmp;
  // A program stream's pack header, or an elementary stream's sequence
  // header.
  constexpr std::string_view MPEG_PACK("\x00\x00\x01\xBA", 4), MPEG_SEQUENCE("\x00\x00\x01\xB3", 4);
  if (has_at(head, 0, MPEG_PACK) || has_at(head, 0, MPEG_SEQUENCE)) return FileContent::Mpeg;
  return looks_like_text(head) ? FileContent::Text : FileContent::Unknown;
}

bool is_picture(FileContent content) {
  return content == FileContent::Png || content == FileContent::Jpeg || content == FileContent::Bmp;
}

// Formats a file is plainly made in, which a message may name.
bool is_known_format(FileContent content) {
  return is_picture(content) || content == FileContent::OggVorbis || content == FileContent::Wav ||
         content == FileContent::Mpeg;
}

// The content of the file at path; Unknown when it cannot be read.
FileContent sniff_file_content(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return FileContent::Unknown;
  std::string head(HEAD_SIZE, '\0');
  in.read(head.data(), HEAD_SIZE);
  head.resize(static_cast<size_t>(in.gcount()));
  return content_of(head);
}

// "a WAV file", "Ogg of another codec", "text", ...
std::string content_name(FileContent content) {
  switch (content) {
    case FileContent::Empty: return "an empty file";
    case FileContent::OggVorbis: return "an Ogg Vorbis file";
    case FileContent::OtherOgg: return "Ogg of another codec";
    case FileContent::Wav: return "a WAV file";
    case FileContent::Png: return "a PNG file";
    case FileContent::Jpeg: return "a JPEG file";
    case FileContent::Bmp: return "a BMP file";
    case FileContent::Mpeg: return "an MPEG file";
    case FileContent::Text: return "text";
    case FileContent::Unknown: break;
  }
  return "data of an unknown kind";
}

// Why found is not the expected content, for a file called name.
std::string describe_mismatch(FileContent found, const std::string& name, FileContent expected,
                              const std::string& what) {
  if (found == expected) return "";
  const std::string extension = std::filesystem::path(name).extension().string();
  // A file of a known kind under another name says which kind it is; for
  // pictures only pictures count, so text or a sound is "not a picture".
  const bool named_kind = expected == FileContent::Png ? is_picture(found) : is_known_format(found);
  if (named_kind && !extension.empty()) return content_name(found) + " named " + extension;
  return "not " + what + " (" + content_name(found) + ")";
}

}  // namespace

std::string misnamed_content(const std::string& path, FileContent expected, const std::string& what) {
  return describe_mismatch(sniff_file_content(path), path, expected, what);
}

std::string misnamed_bytes(std::string_view bytes, const std::string& name, FileContent expected,
                           const std::string& what) {
  return describe_mismatch(content_of(bytes.substr(0, HEAD_SIZE)), name, expected, what);
}

OggVerdict judge_ogg_source(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (!in || error) return {0, "it cannot be read"};
  return judge_ogg_file(
      [&in](uint8_t* buffer, size_t wanted) {
        in.read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(wanted));
        return static_cast<size_t>(in.gcount());
      },
      static_cast<int64_t>(size));
}

}  // namespace authoring
