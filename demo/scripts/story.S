; A short scene to save and load in: S saves into the quick-save page, L
; loads the newest quick save.
!S1=1
@BG TOWN,0
$0、町へようこそ。
ここではＳキーでセーブ、Ｌキーでロードできます。
@BG #NIGHT,0
夜になりました。
@JMP stitle
