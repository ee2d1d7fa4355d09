// Screen transitions: the previous screen is captured once, the script
// changes the scene, and every frame the compositor draws the capture over
// the new scene, a little less of it each frame: a fade, a dissolve through a
// rule mask (generated here or a rule picture), shrinking columns or rows, or
// a circle. While one runs, BlockingEffect holds the script.
#pragma once

#include <string>

// The running transition and the rule mask. The rule picture's name is
// g_strings.rule_picture_name.
struct TransitionState {
  int kind = 0;   // the running kind; 0 none
  int value = 0;  // progress: down from 255 or the time, or up from 0
  int time = 0;   // rule-picture dissolves and timed fades: the whole time in ms
  int capture_graph = -1;  // the captured previous screen, game size, owned
  int mask_image = -1;     // 8-bit rule levels: a generated mask or a rule picture, owned
  int mask_graph = -1;     // the rule graph drawn through, owned
  // True while the mask graph was made from the current mask image, so a
  // graph restoration can make it again; a mask generated without a new
  // graph, or an image dropped under its graph, leaves nothing to remake it from.
  bool mask_graph_from_image = false;
};

extern TransitionState g_transition;

// Kind 0 captures the screen only (the next instruction runs in the same
// frame); 4 shows the change at once; 1-3 fades, 5-10 dissolves through the
// current mask, 11-13 columns and rows, 14-16 and 19-24 dissolves through a
// generated mask, 17 and 18 circles; 128 and above a timed fade of
// (kind - 127) * 100 ms.
void start_transition(int kind);
// A dissolve through the named rule picture over time_ms; the script has
// captured the screen with kind 0 before.
void load_rule_transition(int time_ms, const std::string& name);
// Runs whole frames until nothing blocks any more, or the window closes.
void wait_transition();
// The compositor's transition step: advances the running transition by one
// frame (and the lag) and draws the capture over the scene; ends it after
// its last frame.
void draw_transition_frame();
// Ends the running transition: kind 0, value 0, BlockingEffect 0, the capture
// deleted and the speed word S11 back to 0.
void end_transition();

// Rule masks.
// Makes the mask image anew at the game size and fills it with pattern m
// (0-9; other values leave it all 0). The mask graph is not touched.
void generate_rule_mask(int m);
// The rule picture of the MASK command: the mask image and graph from the
// named picture (-1 each when it is missing), the name kept for saving.
void load_rule_mask_picture(const std::string& name);
// MASK with no picture: the name emptied and the image dropped; the graph
// stays.
void drop_rule_mask_picture();
// The mask of a mask kind: generated, with a new mask graph.
void make_generated_mask(int m);
// After the kit dropped every graph: the mask graph made again from the mask
// image when it was made from it, else -1.
void restore_rule_mask_graph();
