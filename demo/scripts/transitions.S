; Scene changes: a timed fade, dissolves through a generated mask and through
; a rule picture, and two wipes.
; A one-second fade into the town in the morning.
@BG TOWN,1000
@SLEEP 1500
; Back to the morning through the staircase mask.
@BG #OPENING,22
@SLEEP 1500
; The screen captured first, the scene changed, then dissolved through the
; swirl rule picture.
@UPDATE 0
@BG #NIGHT,0
@MFADE 2000,SWIRL
@SLEEP 1500
; Columns fold away from the left onto a plain colour.
@BG S036,11
@SLEEP 1000
; The morning opens in a growing circle.
@BG #OPENING,17
@SLEEP 1500
@RETURN
