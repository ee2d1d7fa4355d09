; a second script reached by CHAIN
:start
ñﬂÇËÇ‹Ç∑ÅB
@JMP _start:top
