; The example game: a room, a friend, a choice of where to go, and music.
!S1=1;; a game in play: quick save, the history and the S key need it
@MUSIC 1
@BG ROOM,20
@CHAR 0,HANA,240,120
>ハナ
おはよう、＄０。
>ハナ
今日はいい天気だね。どこへ行こうか。
@SELECT
{
<公園へ行く
!V1=1
<部屋にいる
!V1=2
}
@IF V1=1
{
@DEL_CHAR 0
@BG PARK,20
>ハナ
風が気持ちいいね。
}
@ELSE
{
>ハナ
じゃあ、お茶にしよう。
}
@CALL ending
@STOP
