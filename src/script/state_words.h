// The words of GameState (S0 to S999) and of SettingsBlock (G0 to G99) that
// the engine itself reads or writes, each named once, with the values it
// gives them a meaning. Scripts reach every word as a variable (S by id
// 53000 + n, G by 55000 + n); the engine reaches them as GameState()[NAME]
// and SettingsBlock()[NAME]. GameState is saved with a game; SettingsBlock
// is the player's settings, kept in the system data file.
#pragma once

#include "script/banks.h"

// Groups of words named beside the layer that owns them:
#include "present/background.h"       // ZoomWord: S150 to S161, the background zoom
#include "present/characters.h"       // CharacterWord: S50, S55 to S109, the character layer
#include "present/message_window.h"   // WindowStyle: the values of WINDOW_STYLE
#include "present/sprites.h"          // SpriteWord: S200 + 8k to S207 + 8k, sprite k
#include "present/text_area_words.h"  // TextAreaWord: S182 to S195, the message window's text area

enum StateWord : int {
  SAVE_LOCK = 0,                  // what the player may not do now, a SaveLock value; set by SAVECTRL
  PLAY_STATE = 1,                 // a PlayState value
  LOOP_SE_DUCKING = 2,            // 0 to 10: how far looped effects are lowered while a voice plays
  UNCUT_TRANSITION = 3,           // non-zero: transitions show while skipping, and a click cannot end them
  MOUSE_BUTTONS = 5,              // the mouse buttons of the last poll, for scripts
  NAME_CHANGED = 6,               // 1 when the player's name is not the default: voices prefer the "X" variant
  STEP_MODE = 10,                 // non-zero: every instruction ends the frame's run
  TRANSITION_SPEED = 11,          // speed index 0 to 4 of transition kinds 11 to 24
  EFFECT_WAIT_POLICY = 12,        // an EffectWaitPolicy value; any other value never waits
  WINDOW_SHOWN = 14,              // 1 while the message window counts as shown
  COLOUR_FILTER = 15,             // the colour filter mode applied to every loaded picture; 0 none
  REFRESH_RATE = 16,              // the display's refresh rate in Hz
  BGM_ONCE = 17,                  // non-zero: the music plays once instead of looping; 1 while the credit roll runs
  OVERLAY_DEPTH = 18,             // the overlay picture's layer, an OverlayDepth value
  TRANSITION_CLICKED = 19,        // 1 when a click ended the transition
  FORCED_AUTO_SPEED = 20,         // non-zero: auto mode at this speed, and clicks are not taken
  TEXT_COLOUR = 30,               // the first of the eight game colours: text not read before
  READ_TEXT_COLOUR = 31,          // text read before, while READ_COLOUR_ON
  CHOICE_TEXT_COLOUR = 32,        // a choice item's text
  CHOICE_HIGHLIGHT_COLOUR = 33,   // and the pointed item's
  BACKLOG_TEXT_COLOUR = 34,       // the backlog screen's text
  REPLAY_TEXT_COLOUR = 35,        // the history replay's text
  LOAD_SCREEN_TEXT_COLOUR = 36,   // the save screen's text in loading mode
  SAVE_SCREEN_TEXT_COLOUR = 37,   // and in saving mode
  PATCH_PRESENT = 40,             // + i: 1 when patch archive i (1 to 9) mounted; S40 stays 0
  BRING_COUNT = 52,               // the count given to BRING
  SAVED_TEXT_COLUMN = 196,        // where typing stood when the game was saved
  SAVED_TEXT_ROW = 197,
  RERUN_MODE = 199,               // set by the sprite reset opcode; only scripts read it
  SPRITE_POINT = 400,             // + 20k, three words: a point of sprite k that only scripts read
  CALL_DEPTH = 800,               // the call stack's depth
  BLOCK_DEPTH = 801,              // copy of the interpreter's block depth
  RUNNING_PC = 802,               // code offset of the instruction being run
  WINDOW_STYLE = 803,             // the message window's style, a WindowStyle value
  SAVED_SPEAKER_STATE = 804,      // the speaker name's state at saving
  SAVED_CHARACTER_COUNT = 807,    // the character layer's count at saving; -1 slot mode
  BGM_NUMBER = 808,               // the music now playing; 0 none
  LINE_READ = 809,                // 1 when the current text line was read before (or is not tracked)
  SAVED_RETURN_PCS = 820,         // + i: the call stack's return offsets at saving
  SAVED_BLOCK_DEPTHS = 830,       // + i: its block depths
  SAVED_CHOICE_BLOCK_ENDS = 840,  // + i: the open choice blocks' ends
  SAVED_SOURCE_LINE = 850,        // slot 0's source line at saving
};

// Values of SAVE_LOCK.
enum SaveLock : int {
  SAVE_LOCK_NONE = 0,
  SAVE_LOCK_NO_SAVING = 1,
  SAVE_LOCK_NO_SAVING_OR_LOADING = 2,  // also set when the gallery closes
  SAVE_LOCK_NO_CONFIGURATION = 3,      // nor opening the configuration screen
};

// Values of PLAY_STATE.
enum PlayState : int {
  PLAY_NONE = 0,          // no game in play: the title, the gallery
  PLAY_GAME = 1,
  PLAY_RECOLLECTION = 2,  // a scene recollection from the gallery
};

// Values of EFFECT_WAIT_POLICY.
enum EffectWaitPolicy : int {
  WAIT_FOR_ANY_EFFECT = 0,
  WAIT_FOR_OWN_EFFECTS = 1,  // not for the transition that laying out the characters starts
};

// Values of OVERLAY_DEPTH.
enum OverlayDepth : int {
  OVERLAY_OVER_CHARACTERS = 0,
  OVERLAY_UNDER_SPRITES = 1,  // under the sprites drawn under the characters
  OVERLAY_OVER_WINDOW = 2,
};

enum SettingWord : int {
  TINT_BLUE = 46,                  // the message window's tint, written into every pixel while TINT_ON
  TINT_GREEN = 47,
  TINT_RED = 48,
  TINT_ON = 49,
  BOLD_GLYPHS = 52,
  GLYPH_SIZE_CHOICE = 53,          // a GlyphSize value; the registry's FONT_ADJ
  READ_COLOUR_ON = 54,             // text read before is drawn in READ_TEXT_COLOUR
  SKIP_AFTER_CHOICE = 55,          // skipping goes on after a choice
  WHEEL_UP_ACTION = 56,            // a WheelUpAction value
  KEEP_SOUND_INACTIVE = 57,        // sound plays on while the window is inactive; the registry's SOUND_GLOBAL
  TYPING_SPEED = 58,               // 0 to 255, with the configuration screen's typing-speed item
  SKIP_SECOND_VOICE_ARCHIVE = 59,  // voices are not searched in the second voice archive
  TYPING_AT_ONCE = 61,             // without the typing-speed item: 0 typed, else a page at once
  SKIP_EFFECTS = 62,               // sprite animations and transitions are skipped
  KEEP_VOICE = 63,                 // the voice plays on when the player clicks on
  LOW_MEMORY = 64,                 // a smaller picture cache
  SKIP_MODE = 65,                  // a SkipMode value
  RIGHT_BUTTON_ACTION = 66,        // a RightButtonAction value
  WINDOW_ALPHA = 67,               // the message window's opacity, 0 to 255
  SPARE_TOGGLE = 68,               // a switch of the configuration screen that nothing else reads
  AUTO_SPEED = 69,                 // 0 to 255; 255 the fastest
  VOICE_SWITCHES = 70,             // + c: non-zero mutes voiced character c (0 to 15)
  GAME_OPTIONS = 86,               // + i: game option i (0 to 3), mirrored into the variable the configuration names
  MASTER_VOLUME = 90,              // the five volumes, 0 to 255, in this order
  BGM_VOLUME = 91,
  VOICE_VOLUME = 92,
  SE_VOLUME = 93,
  LOOP_SE_VOLUME = 94,
  BGM_OFF = 95,                    // the four sound switches, in the same order
  VOICE_OFF = 96,
  SE_OFF = 97,
  LOOP_SE_OFF = 98,
};

// Values of WHEEL_UP_ACTION.
enum WheelUpAction : int {
  WHEEL_UP_REPLAY = 0,  // the history replay
  WHEEL_UP_BACKLOG = 1,
};

// Values of RIGHT_BUTTON_ACTION: the popup menu, or a quick-button action.
enum RightButtonAction : int {
  RIGHT_BUTTON_POPUP = 0,
  RIGHT_BUTTON_HIDE_WINDOW = 1,
  RIGHT_BUTTON_SKIP = 2,
  RIGHT_BUTTON_CONFIGURATION = 3,
  RIGHT_BUTTON_PANIC = 4,
};

// Values of GLYPH_SIZE_CHOICE.
enum GlyphSize : int {
  GLYPH_SIZE_NORMAL = 0,
  GLYPH_SIZE_LARGE = 1,
  GLYPH_SIZE_SMALL = 2,
};

// Values of SKIP_MODE.
enum SkipMode : int {
  SKIP_READ_TEXT = 0,  // skipping stops at text not read before
  SKIP_RESUMING = 1,   // it stops there and goes on at read text again
  SKIP_ALL_TEXT = 2,   // text not read before is skipped too
};
