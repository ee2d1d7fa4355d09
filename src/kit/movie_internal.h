// What the kit's graph and frame code need of the movie player.
#pragma once

#include <string>

namespace kit {

// Whether LoadGraph takes the path for a movie (".mpg", ".mpeg").
bool is_movie_path(const char* path);
// A graph of the movie's frame size showing its first frame, or -1: with
// `error` left empty for a missing file, naming the fault for a damaged one.
int load_movie_graph(const char* path, std::string& error);
// Brings the graph's movie up to the present frame; does nothing for other
// graphs or when it already ran in this presented frame.
void advance_movie_of_graph(int graph_handle);
// Stops and frees the graph's movie (its decoders and its file).
void close_movie_of_graph(int graph_handle);
bool graph_plays_movie(int graph_handle);
void close_all_movies();

}  // namespace kit
