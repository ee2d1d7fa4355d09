; The story: a room, a friend, a choice of where to go.
@BG ROOM,20
@CHAR 0,HANA,320,0;; HANA's centre at x 320, her feet on the bottom edge
>ハナ
おはよう、＄０。
>ハナ
今日はいい天気だね。どこへ行こうか。
@SELECT;; opening the choice saves to the auto-save page
{
<公園へ行く
!V1=1
<部屋にいる
!V1=2
}
@IF V1=1
{
@DEL_CHAR 0;; @BG keeps characters placed with @CHAR: remove her first
@SE DING
@BG PARK,1000;; a cross-fade of one second
>ハナ
風が気持ちいいね。
}
@ELSE
{
>ハナ
じゃあ、お茶にしよう。
}
@JMP ending
