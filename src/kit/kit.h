// The multimedia kit: the window, the frame, the clock, input, pictures and
// drawing (and, as they land, sound, movies, text input and the window menu).
// Every operation keeps the name the engine calls it by. Handles are ints,
// -1 for none or failure, and never reused.
#pragma once

#include "kit/frame.h"
#include "kit/movie.h"
#include "kit/picture.h"
#include "kit/sound.h"
