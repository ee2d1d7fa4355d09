; A spoken scene in the town: a speaker, ruby, a click wait inside a line,
; a colour tag, and a page wait after every line; then a choice of where
; to go, whose branches set V20, change the background and say where the
; pick led.
>案内人
ようこそ、[~えまき]絵巻の町へ。[=]ここでは文字が一文字ずつ現れます。
>案内人
言葉の[C f80]色[C fff]を変えたり、漢字にルビを振ったりできます。
長い行は窓の幅で折り返され、句読点は行の頭に来ないように送られます。
@SELECT
{
<町に残る
!V20=1
@BG TOWN,0
>案内人
朝の町に残りました。市場がにぎわっています。
<夜の町へ行く
!V20=2
@BG #NIGHT,0
>案内人
日が暮れて、夜の町に灯りがともりました。
}
@RETURN
