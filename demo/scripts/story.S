; The story from the start: the player names the hero, then a short scene
; to save and load in (S saves into the quick-save page, L loads the newest
; quick save), and back to the title.
!S1=1
@SETNAME
@BG TOWN,0
$0、町へようこそ。
ここではＳキーでセーブ、Ｌキーでロードできます。
@BG #NIGHT,0
夜になりました。
@JMP stitle
