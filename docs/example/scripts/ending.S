; The ending: mark the game cleared, then back to the title.
@MUSIC -16;; fade the music out by 16 a frame: 1000 / 16 frames, about one second, for music of music/
おしまい。
@GAMECLR;; E999 = 1; the script goes on with the next line
@JMP stitle
