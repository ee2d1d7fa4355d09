; The Emaki demo: backgrounds, composites, zoom and pan, shakes, then the
; characters, sprites and overlay of the garden scene, transitions, a movie
; and talk.
:TOP
!S1=1;; a game in play: the history, quick save and the S key need it
; Replayed from the title, the opening too starts without the message window.
@WIN_CLOSE 0
; A composite morning: sky, sun and hills from the background definitions.
@BG #OPENING,0
@SLEEP 1500
; Zoom in on the sun, then pan down over the hills. A picture of the
; screen's size zoomed by Z fills the screen while its centre point stays
; 640000/Z from the left and right edges and 360000/Z from the top and
; bottom: at 2x, x 320 to 960 and y 180 to 540.
@BGZOOM 1000,0,640,360
@BG #OPENING,0
@BGZOOM 2000,1500,952,184
@SLEEP 2000
@BGZOOM 1500,1500,432,472
@SLEEP 2000
@BGZOOM 0,0,0,0
@CALL _sound
; Night falls over the town, and the ground shakes.
@BG #NIGHT,0
@SLEEP 1000
@SHAKE 0,12,80
@SHAKE 1,8,60
; Start close on the moon and pull back to the whole town.
@BGZOOM 3000,0,256,120
@BG #NIGHT,0
@BGZOOM 1000,2000,640,360
@SLEEP 2500
@BGZOOM 0,0,0,0
; Solid colours, then the plain town picture.
@BG S036,0
@SLEEP 700
@BG SF84,0
@SLEEP 700
@BG TOWN,0
@SLEEP 1000
; Then the garden: characters, sprites and an overlay colour.
@CALL GARDEN
@CALL transitions
@CALL MOVIE
@CALL TALK
@JMP stitle
