; "Gallery" of the title menu. The tall sky and the panorama never show in
; the demo's story and the two scenes have no flags there, so they are
; unlocked here; the town and the morning are marked as the story shows them.
@GRA_ENTRY GAL_TALL
@GRA_ENTRY GAL_WIDE
!E100=1
!E101=1
@VIEWER 1
@SAVECTRL 0
@RETURN
