// The soft image and graph pairs the system screens keep for each of their
// pictures.
#pragma once

#include "kit/picture.h"

// Deletes both (either may be -1) and sets them to -1.
inline void free_screen_picture(int& image, int& graph) {
  if (graph != -1) kit::DeleteGraph(graph);
  if (image != -1) kit::DeleteSoftImage(image);
  image = graph = -1;
}

// Replaces the graph with one made from the image; -1 without an image.
inline void remake_screen_graph(int image, int& graph) {
  if (graph != -1) kit::DeleteGraph(graph);
  graph = image == -1 ? -1 : kit::CreateGraphFromSoftImage(image);
}
