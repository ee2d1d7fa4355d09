// Two single-picture layers: the overlay, a full-screen picture or colour
// that the compositor draws at the depth GameState S18 chooses, and the face
// picture beside the text of the message window, a picture or a "#"
// composite of a face and one part, which can narrow the text area.
#pragma once

#include <string>

struct OverlayPicture {
  // The name as the script wrote it lives in g_strings.overlay_picture_name;
  // "" or "OFF" is none.
  int graph = -1;  // owned
};

struct FacePicture {
  // The face name (upper-cased) lives in g_strings.face_picture_name.
  int shown = 0;  // 0 hidden, 1 face, 2 face and part
  int graph = -1;  // owned
  int part_graph = -1;
  int x = 0;  // top-left of the face on the game screen
  int y = 0;
  int part_x = 0;  // relative to the face
  int part_y = 0;
  // The pictures shown, so thumbnails and graph rebuilds fetch them by name.
  std::string picture_name;
  std::string part_name;
};

extern OverlayPicture g_overlay;
extern FacePicture g_face;

// A transition kind of the screen transitions, negative for none.
void load_overlay_picture(const std::string& name, int transition);
// False when a "#" definition is missing, which is reported as a content
// error, so a caller may pass the result over.
bool load_face(const std::string& name, int transition);
// After the kit dropped every graph. full = 1 remakes the overlay's, the
// face's and its part's graphs in place from their names, changing no place,
// margin or word; full = 0 leaves them without graphs until they are loaded
// again.
void rebuild_overlay_and_face_graphs(int full);

void draw_overlay_picture();
// The face and its part, with the screen shake.
void draw_face_picture();
void compose_overlay_image(int image);
void compose_face_image(int image);
