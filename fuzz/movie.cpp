// Movies: the input is loaded as an MPEG movie graph and played for at most
// 120 frames, each drawn; a movie either is refused or ends or keeps
// playing, never stalls the frame loop.
#include "fuzz_support.h"
#include "kit/frame.h"
#include "kit/movie.h"
#include "kit/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::InputScope scope;
  kit::resize_back_buffer(64, 48);
  fuzz::write_file("movie.mpg", data, size);
  const int graph = kit::LoadGraph("movie.mpg");
  if (graph == -1) return 0;
  kit::PlayMovieToGraph(graph);
  for (int frame = 0; frame < 120 && kit::GetMovieStateToGraph(graph) == 1; ++frame) {
    kit::DrawGraph(0, 0, graph, 0);
    kit::ScreenFlip();
  }
  kit::DeleteGraph(graph);
  return 0;
}
