// The kit's movies: MPEG files (MPEG-1/2 video, MPEG audio) played into a
// graph. LoadGraph of an ".mpg" or ".mpeg" path opens one and shows its
// first frame; DeleteGraph of that graph stops it and frees it.
#pragma once

namespace kit {

constexpr int DX_MOVIEPLAYTYPE_BACKGROUND = 1;

// Plays from where the movie stands; the engine passes (graph, 1, 0).
int PlayMovieToGraph(int graph_handle, int play_type = DX_MOVIEPLAYTYPE_BACKGROUND, int sys_play = 0);
// Holds picture, sound and the movie's clock.
int PauseMovieToGraph(int graph_handle);
// 1 while playing, 0 once paused or ended, -1 for a handle that is no movie.
// Reading it advances the movie to the present frame.
int GetMovieStateToGraph(int graph_handle);
// 0 (silent) to 10000 (full), a linear gain of volume / 10000.
int SetMovieVolumeToGraph(int volume, int graph_handle);

}  // namespace kit
