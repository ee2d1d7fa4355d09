; Opens the dictionary on the last page the routes unlocked. The script runs
; on in the frame of DICT 0, so a short wait holds it until the viewer closes.
!S1=1;; a game in play: the wheel scrolls the dictionary
@DICT 0
@SLEEP 10
@RETURN
