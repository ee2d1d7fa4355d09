#RULE_VIEWER
; The demo gallery, opened by "Gallery" in the title menu: four tabs over
; a page picture per view (demo_pictures.cpp draws them to this layout).
; An item takes in its frame: its position and THM_SIZE are the frame's, so
; pointing at an item lights its frame from the lit picture.
:VIEW_0
{
M1:40,20,240,70
M2:260,20,460,70
M3:480,20,680,70
M4:700,20,900,70
}
; Pictures: the town, then a tall sky that slides up; the morning
; composite, then a panorama fitted to the screen's width.
:VIEW_1
{
TYPE:0
GRA:GAL_PAGE,GAL_LIT
PLATE:GAL_LOCK
THM_SIZE:212,132
PER_NUM:GAL_DIGITS
PER_POS:1140,100
MUSIC:1
SET:1
EXIT:560,640,720,690
1:134,194
2:534,194
}
{
1:GAL_T_TOWN,TOWN,↑GAL_TALL
2:GAL_T_MORNING,#OPENING,◎GAL_WIDE
}
; Two scenes replayed as recollections, with their captions.
:VIEW_2
{
TYPE:1
GRA:GAL_SCENE,GAL_SCENE_LIT
PLATE:GAL_LOCK
THM_SIZE:212,132
CAPTION:560,580,0,0
PER_NUM:GAL_DIGITS
PER_POS:1140,100
SET:1
EXIT:560,640,720,690
1:134,194
2:534,194
}
{
1:100,gal_scene,町の夜,GAL_T_NIGHT
2:101,gal_scene.MORNING,朝の丘,GAL_T_MORNING
}
; The music room: the demo's one track.
:VIEW_3
{
TYPE:3
GRA:GAL_MUSIC,GAL_MUSIC_LIT
THM_SIZE:212,132
PREV:40,640,200,690
PLAY:300,640,460,690
EXIT:560,640,720,690
PAUSE:820,640,980,690
NEXT:1080,640,1240,690
1:134,194
}
; The character viewer: Hana over three backgrounds. The viewer shows a
; background's base picture alone, so the night and the morning are whole
; scenes in one picture each (the composites #NIGHT and #OPENING drawn
; flat).
:VIEW_4
{
TYPE:4
GRA:町,TOWN,夜,SCENE_NIGHT,朝,SCENE_MORNING
CHARA:ハナ,#HANA
SEL_X:40,100,360,40
SEL_Y:420,50
HIDE:1000,640,1120,680
EXIT:1140,640,1260,680
SET:1
}
{
BODY:笑顔,SMILE
FACE:リボン,RIBBON
}
