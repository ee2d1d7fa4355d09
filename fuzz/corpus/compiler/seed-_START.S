; sample scenario: every command word once at least
#HERO	$0
:top
@TITLE Prologue
@SAVECTRL 0
@GAMEINIT
@MEMCLR
@MUSIC #BGM_TITLE
@BG bg01,500
@GRA ev01
@BGKEEP bg02,0
@SPR a01,-,b01,300
@CLRS 100
@CLRB
@OVR over1,20
@FACE face01,0
@WIN_OPEN 300
【太郎】「こんにちは」
>#HERO
今日はいい天気だ。\
=
\
@CV v0001
@SE se01
@SELOOP rain,1
@SEOFF 1
@LPSEFI wind,1000,2
@LPSEFO 500,2
@LPSEXF wind2,800
@MULTI pool1
@XFADE 1
@MUSIC -1000
@SHAKE 2,20,300
@SLEEP 500
@UNTIL CV
@CLICK
@CLS
!V1=0
@LOOP V1<3
{
	!V1=V1+1
}
@IF V1=3
{
	@GO after
}
@ELSE
{
	@STOP
}
:after
どちらにする？
@SELECT
{
<右へ行く
	@CALL side:start
	@BREAK
<(V1=3)左へ行く
	@CHAIN scene2:start
<CANCEL
	@RETURN
}
@SWITCH
{
<(F1=1)
	!V2=1
<
	!V2=2
}
@CLICKMAP map01
{
●(Q3=0)場所１
<場所２
}
@BRING fast,1,2
@MASK rule01
@MASK
@MAKE_MASK 2
@UPDATE 300
@MFADE 500,rule02
@IN_SPR 0,500,100,0
@OUT_SPR 0,500,100,0
@MOV_SPR 0,500,200,0
@POS_SPR 1,10,20,0
@CHAR 2,chara02,300,0
@DEL_CHAR -1
@TRANS_SPR 1,128
@ZOOM_SPR 1,150,0
@OBJ_SET 0,spr01,100,100,0
@OBJ_IN 0,500,100,100
@OBJ_OUT 0,500
@OBJ_MOV 0,500,200,200
@OBJ_DEL -1
@OBJ 0,V10,V11
@BGZOOM 200,1000,320,240
@SCROLL long01,1,2
@TW_SET 1
@TW_MODE 2
@CHG_TW win02,10,10,600,100,24,24,20,3,0,0
@WIN_CLOSE 300
@ANIM op01
@VSYNC
@GRA_ENTRY ev01
@SAVE_THMB thumb01
@DICT 5
@WEB https://example.com/
@WATCH ON
@WATCH 1,V1
@WATCH OFF
@DBG_MODE 0
@SPECIAL 0
@MAINTENANCE 0
@ROLLMODE 1,100,30
@ROLLMODE 0
@VIEWER 1
@MAP cs01
@CONFIG
@SETNAME
@LOAD 0
@GAME
@GAMECLR
@EXITGAME
@WHIPPER 0
@JMP _start:top
@END
