; A short story to look back on: pages with a speaker, one with two voices.
; The wheel turned up replays the earlier pages; quick button 3 or the
; Backspace key opens the backlog.
@GAMEINIT
!S1=1
@BG SKY,0
>案内人
ここは振り返りの物語です。朝の空の下で、町へ向かう道が続いています。
>案内人
ホイールを上に回すと、前のページがその時の背景や人物と一緒に戻ってきます。
>カイ
丘の向こうに町が見えてきた。日が暮れる前に着けるといいな。
@BG #NIGHT,0
>カイ
@CV V001
[cv V002]このページには声が二つ記録されています。バックログでは声の印が二つの行に並びます。
>ハナ
バックスペースキーでバックログを開き、声の印を押すと声がもう一度流れます。矢印やつまみで行を送れます。
夜の町に灯りがともり、二人の旅はここで一休みです。
>案内人
物語はここまでです。右クリックでバックログを閉じると、続きに戻ります。
@RETURN
