; The gallery's two scenes, played as recollections from the gallery.
@BG TOWN,0
–é‚Ì’¬‚É“”‚è‚ª‚Æ‚à‚éB
@RETURN
:MORNING
@BG #OPENING,0
‹u‚Ìã‚É’©‚ª—ˆ‚½B
@RETURN
