#RULE_BG2
; Background composites: a base picture, then parts at x,y.
#OPENING
SKY
SUN,896,96
HILL,0,480
#NIGHT
TOWN_NIGHT
MOON,192,72
