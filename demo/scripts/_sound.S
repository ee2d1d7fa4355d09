; The sound scene: looping stream music, a chime and a voice line.
@MUSIC 1
@SE CHIME
@SLEEP 600
@CV V001
@RETURN
