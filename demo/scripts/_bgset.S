#RULE_BG2
; Background composites: a base picture, then parts at x,y.
#OPENING
SKY
SUN,560,80
HILL,0,400
#NIGHT
TOWN
MOON,120,60
