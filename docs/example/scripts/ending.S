; The ending: mark the game cleared, then back to the title.
@MUSIC -1000;; fade the music out over one second
おしまい。
@GAMECLR;; E999 = 1; the script goes on with the next line
@JMP stitle
