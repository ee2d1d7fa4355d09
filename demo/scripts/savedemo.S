; The save screen's scene: three pages to save on, load, copy, move and
; delete, through the window menu's strip ("セーブ", "ロード") or the
; right-click menu.
!S1=1
@BG S246,0
セーブ画面のデモです。上のメニューの「セーブ」で保存できます。
@BG S462,0
二枚目です。「ロード」で保存したページに戻れます。
@BG S624,0
三枚目です。コピー、移動、削除も試してください。
!S1=0
@RETURN
