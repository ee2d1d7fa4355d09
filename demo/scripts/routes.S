; The route selection: the click map ROUTES (_MAP.S) over the routes
; picture, with each route's picks marked under its button (route_marks.S).
; Five picks of each town in this play open the third road; "戻る" leaves
; without a route. Each route's short walk unlocks a page of the dictionary
; ("mon_dic") and says whether the page is new.
!S1=1;; a game in play: the wheel scrolls the dictionary
@IF V201>4
{
@IF V202>4 !V200=1
}
@WIN_CLOSE 0
; The map and its marks come in through transition 2; the click map then
; draws the same picture.
@UPDATE 0
@BG ROUTE_MAP,0
@CALL route_marks
@IF V200=0 @OBJ_SET 30,ROUTE_LOCKED,428,388
@UPDATE 2
@CLICKMAP routes
{
<朝の町へ
!V204=1
!V201=V201+1
<夜の町へ
!V204=2
!V202=V202+1
<(V200=1)花の道へ
!V204=3
!V203=V203+1
<戻る
!V204=0
}
@OBJ_DEL -1
@IF V204=0 @RETURN
@IF V204=1
{
@BG TOWN,0
朝の町を歩くと、市場の声が聞こえてきた。
@DICT 1
}
@IF V204=2
{
@BG #NIGHT,0
夜の町を歩くと、月が屋根の上に出ていた。
@DICT 2
}
@IF V204=3
{
@BG S036,0
三つめの道の先で、桜の花が咲いていた。
@DICT 5
}
@IF V100=2
{
辞典に新しい言葉が載りました。
}
@ELSE
{
この言葉はもう辞典に載っています。
}
@RETURN
