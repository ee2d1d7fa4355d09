#RULE_SPR
#taro
taro_body
taro_face,120,80
;dropped
#hanako
hanako_body ;; comment
