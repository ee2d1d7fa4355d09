; The story from the start: the player names the hero, then a short scene
; to save and load in (S saves into the quick-save page, L loads the newest
; quick save), and back to the title. A new play: nothing of an earlier
; one (the route counts, the backlog) carries over; the music plays on.
@GAMEINIT
!S1=1
@SETNAME
@BG TOWN,0
$0、町へようこそ。
ここではＳキーでセーブ、Ｌキーでロードできます。
@BG #NIGHT,0
夜になりました。
@JMP stitle
