; The demo's own confirmation texts; the others keep their defaults.
CONFIRM_SAVED,セーブしました。
CONFIRM_EXIT,デモを終了しますか？
CONFIRM_TITLE:タイトルへ戻りますか？
CONFIRM_CHANGE_NAME,名前を全角で入力してください
