; The demo's characters, sprites and overlay: Kai fades in, Hana joins him,
; blossoms and a petal drift, and the evening light tints the scene.
@BG #OPENING,0
@SLEEP 300
; Kai alone, fading in from the left.
@SPR KAI
@IN_SPR 0,600,-80,0
; Hana joins him; "-" keeps Kai, now at the left of two.
@SPR -,#HANASMILERIBBON
@IN_SPR 1,600,80,0
; Two blossoms and a petal; one blossom drifts, the petal fades away as it
; falls.
@OBJ_SET 0,BLOSSOM,180,90,0
@OBJ_SET 1,BLOSSOM,1060,60,0
@OBJ_SET 2,PETAL,600,160,0
@OBJ_MOV 1,800,1140,130,0
@OBJ_OUT 2,600,620,280,0
; An evening tint over the characters.
@OVR SF804,0
@SLEEP 2500
@OVR OFF,0
@OBJ_DEL -1
@CLRS 0
@RETURN
