#RULE_SPR2
; Character composites: Hana's body with her smiling face and her ribbon,
; named "#HANASMILERIBBON".
PREFIX:HANA,HANA_
{
BODY:,BODY,0,0
FACE:SMILE,SMILE,80,90
PARTS:RIBBON,RIBBON,70,14
}
