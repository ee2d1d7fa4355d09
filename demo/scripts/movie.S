; Title cards as a movie over a tone; a click skips it.
@ANIM TITLES
@RETURN
