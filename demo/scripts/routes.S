; The route selection: each route's short walk unlocks a page of the
; dictionary ("mon_dic") and says whether the page is new.
!S1=1;; a game in play: the wheel scrolls the dictionary
@MAP routes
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
