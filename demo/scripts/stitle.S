; The demo's title menu, where "タイトルへ戻る" comes back to.
:TOP
!S1=0
@BG S024,0
@SELECT
{
<はじめから
@JMP story
<名前を変える
@SETNAME
@GO TOP
<オープニング
@JMP _start
<Routes
@CALL routes
@GO TOP
<Dictionary
@CALL glossary
@GO TOP
<終了
@EXITGAME
@GO TOP
}
