#RULE_MAP_OLD
; The demo's click maps, opened by @CLICKMAP. ROUTES is the route selection
; of routes.S (demo_pictures.cpp draws its pictures to these places): the
; three route buttons and the way back, each lit from ROUTE_MAP_LIT while
; pointed at and fading out after. An item line counts only when its item
; of the @CLICKMAP block is listed: while the third road is closed, its line
; is passed over.
:ROUTES
GRA:ROUTE_MAP,ROUTE_MAP_LIT,0,0
*morning,212,100,636,332
*night,644,100,1068,332
*flowers,428,388,852,620
*back,1080,590,1240,650
