; The credit roll: lines rise over two pictures that cross-fade, then the
; screen fades to black. GAMECLR at the end lets a second viewing be sped
; up with a click.
@GAMEINIT
@BG SKY,0
@ROLLMODE 1,640,900,40
; The roll plays its music once (S17): the credits' own piece, started
; fresh, so it plays through to its last chord and then falls silent.
@MUSIC 2
絵巻　デモ
@BG SKY,0

企画
　絵巻の仲間たち
脚本
　案内人
背景
　空と町
@BG TOWN,0
立ち絵
　カイとハナ
音楽
　合成された旋律
プログラム
　エマキ・エンジン

ご覧いただきありがとうございました









@ROLLMODE 0,0,0
@GAMECLR
; The roll has faded its music out; the title's music comes back with the
; title menu.
@MUSIC 1
@RETURN
