; The demo's title menu, where "タイトルへ戻る" comes back to.
:TOP
!S1=0
; The menu stands alone on the screen: no message window behind it.
@WIN_CLOSE 0
@BG TITLE,0
@SELECT
{
<はじめから
@JMP story
<名前を変える
@SETNAME
@GO TOP
<オープニング
@JMP _start
<行き先を選ぶ
@CALL routes
@GO TOP
<用語辞典
@CALL glossary
@GO TOP
<振り返りの物語
@CALL HISTORY
@GO TOP
<クレジット
@CALL CREDITS
@GO TOP
<設定
@CONFIG
@GO TOP
<セーブとロード
@CALL savedemo
@GO TOP
<ギャラリー
@CALL gallery
@GO TOP
<終了
@EXITGAME
@GO TOP
}
