; The Emaki demo: backgrounds, composites, zoom and pan, shakes, then the
; characters, sprites and overlay of the garden scene, transitions, a movie
; and talk.
:TOP
!S1=1;; a game in play: the history, quick save and the S key need it
; A composite morning: sky, sun and hills from the background definitions.
@BG #OPENING,0
@SLEEP 1500
; Zoom in on the sun, then pan down over the hills.
@BGZOOM 1000,0,640,360
@BG #OPENING,0
@BGZOOM 2000,1500,992,168
@SLEEP 2000
@BGZOOM 1500,1500,352,564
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
