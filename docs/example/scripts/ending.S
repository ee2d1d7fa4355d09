; The last page, called from _start: it sets V2 and returns.
@MUSIC -1000
おしまい。
!V2=1
@RETURN
