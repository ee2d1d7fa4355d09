; The gallery's two scenes, played as recollections from the gallery.
@BG #NIGHT,0
夜の町に灯りがともる。
@RETURN
:MORNING
@BG #OPENING,0
丘の上に朝が来た。
@RETURN
