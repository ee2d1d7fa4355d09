// LoadGraph: a graph from a picture file, read through the kit's file layer.
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "base/report.h"
#include "base/state_reset.h"
#include "kit/picture.h"
#include "formats/picture_file.h"
#include "kit/picture_store.h"
#include "kit/kit_file_layer.h"
#include "kit/movie_internal.h"

namespace kit {

namespace {

std::string load_problem;  // see last_graph_load_problem
const bool load_problem_registered = register_state_reset([] { load_problem.clear(); });

// Larger files are refused unread: no picture the kit accepts needs more.
constexpr long kLargestPictureFile = 256L << 20;

bool read_whole_file(FileHandle file, std::vector<uint8_t>& bytes, std::string& error) {
  if (file_seek(file, 0, 2) != 0) return false;
  const int64_t size = file_tell(file);
  if (size < 0 || size > kLargestPictureFile) {
    error = "file too large";
    return false;
  }
  file_seek(file, 0, 0);
  bytes.resize(static_cast<size_t>(size));
  if (file_read(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
    error = "read failed";
    return false;
  }
  return true;
}

// A damaged picture or movie is named on stderr only with the kit's log on
// (`--debug`), like the file layer's own lines.
void report_damaged(const char* path, const std::string& error) {
  if (file_log_on()) print_report("LoadGraph: %s: %s", path, error.c_str());
}

// A picture file's graph, or -1 with `error` left empty for a missing file.
int load_picture_graph(const char* path, std::string& error) {
  const FileHandle file = file_open(path);
  if (!file) return -1;
  std::vector<uint8_t> bytes;
  error = "read failed";
  bool read = false;
  try {
    read = read_whole_file(file, bytes, error);
  } catch (const std::bad_alloc&) {
    error = "out of memory";
  }
  file_close(file);
  DecodedPicture picture;
  try {
    if (read && decode_picture_file(bytes, picture, error)) {
      Graph graph;
      graph.width = picture.width;
      graph.height = picture.height;
      graph.pixels = std::move(picture.pixels);
      error.clear();
      return add_graph(std::move(graph));
    }
  } catch (const std::bad_alloc&) {
    error = "out of memory";
  }
  return -1;
}

}  // namespace

// Movies (".mpg", ".mpeg") go to the movie player. A missing file gives -1
// quietly; a damaged one -1, with its problem kept.
int LoadGraph(const char* path) {
  load_problem.clear();
  if (!path) return -1;
  const bool movie = is_movie_path(path);
  const int graph = movie ? load_movie_graph(path, load_problem) : load_picture_graph(path, load_problem);
  if (graph != -1) load_problem.clear();
  if (graph == -1 && !movie && !load_problem.empty()) report_damaged(path, load_problem);
  return graph;
}

const std::string& last_graph_load_problem() { return load_problem; }

}  // namespace kit
