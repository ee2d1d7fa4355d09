; The title. The window menu's "タイトルへ戻る" also comes here (with S1 set to 0),
; and so does the ending.
!S1=0;; no game in play here: nothing can be saved
@MUSIC 1
@BG TITLE,20
:MENU
@SELECT
{
<はじめから
@GAMEINIT
!S1=1;; a game is in play: the S key, the menus' save items and the save screen work from here on
@JMP story
<つづきから
@LOAD 11;; the newest quick save (slot 11 is the first of quick_save_page 2)
@GO MENU;; no quick save yet: back to the menu
<おわる
@EXITGAME
@GO MENU
}
