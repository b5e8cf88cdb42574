#!/usr/bin/env bash
# End to end: install the built program into a fresh program folder, start it under Xvfb with
# a prepared PD.mdb, check the main window's title, take a screenshot, close it on 退出系统.
set -euo pipefail
src="$1"; bin="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$bin" --prefix "$work/dist" >/dev/null
[ -x "$work/dist/qinghe" ] || { echo "qinghe not installed"; exit 1; }
[ -f "$work/dist/DKW0.SKN" ] || { echo "DKW0.SKN not installed"; exit 1; }

# A prepared database: the schema plus a few blocks, activities, plans, a memo and a week name.
today=$(date +%F)
tomorrow=$(date -d tomorrow +%F)
sqlite3 "$work/dist/PD.mdb" < "$src/src/store/schema.sql"
sqlite3 "$work/dist/PD.mdb" <<SQL
INSERT INTO SJ VALUES ('1','早读','07:00:00','08:00:00');
INSERT INTO SJ VALUES ('2','上午工作','08:30:00','11:30:00');
INSERT INTO SJ VALUES ('3','午休','12:00:00','13:30:00');
INSERT INTO SJ VALUES ('4','下午学习','14:00:00','17:00:00');
INSERT INTO SJ VALUES ('5','锻炼','18:00:00','19:00:00');
INSERT INTO HD VALUES ('HD001','项目报告','1-工作',0,255);
INSERT INTO HD VALUES ('HD002','英语阅读','2-学习',0,16711680);
INSERT INTO HD VALUES ('HD003','跑步','3-运动',0,65280);
INSERT INTO HD VALUES ('HD004','午睡','6-休息',0,0);
INSERT INTO JH VALUES ('$today','1','英语阅读','精读一篇',3);
INSERT INTO JH VALUES ('$today','2','项目报告','完成初稿',5);
INSERT INTO JH VALUES ('$today','3','午睡','',0);
INSERT INTO JH VALUES ('$tomorrow','5','跑步','五公里',2);
INSERT INTO BW VALUES ('$today','给妈妈打电话');
INSERT INTO MM VALUES ('$today','$tomorrow','冲刺周');
SQL

# The program takes no command line: Qt's own options change nothing (-widgetcount would
# report the widgets left at exit). The program ends after its first painted week.
out=$(QT_QPA_PLATFORM=offscreen QINGHE_QUIT_AFTER_FIRST_PAINT=1 timeout 60 "$work/dist/qinghe" \
  -widgetcount -reverse -stylesheet /nonexistent 2>&1) || { echo "start with arguments failed: $out"; exit 1; }
if grep -q "Widgets left" <<<"$out"; then echo "Qt acted on a command-line option"; exit 1; fi

export QT_QPA_PLATFORM=xcb
shot="$bin/e2e_main_window.png"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  set -u
  dist="$1"; shot="$2"
  "$dist/qinghe" >"$dist/qinghe.log" 2>&1 &
  pid=$!
  wid=""
  for i in $(seq 1 100); do
    wid=$(xdotool search --onlyvisible --name "青禾日程表2\.8版 +[0-9]{4}-" 2>/dev/null | head -n 1 || true)
    [ -n "$wid" ] && break
    sleep 0.2
  done
  if [ -z "$wid" ]; then echo "no main window appeared"; cat "$dist/qinghe.log"; kill $pid; exit 1; fi
  sleep 1.5
  title=$(xdotool getwindowname "$wid")
  echo "main window title: [$title]"
  import -window root "$shot" || true
  case "$(echo "$title" | sed "s/^ *//")" in "青禾日程表2.8版"*) ;; *) echo "unexpected title"; kill $pid; exit 1;; esac
  # 退出系统: the bottom button of the right-hand column.
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  xdotool mousemove --window "$wid" $((WIDTH - 50)) $((HEIGHT - 22)) click 1
  for i in $(seq 1 50); do kill -0 $pid 2>/dev/null || break; sleep 0.2; done
  if kill -0 $pid 2>/dev/null; then echo "退出系统 did not end the program"; kill $pid; exit 1; fi
  wait $pid
' _ "$work/dist" "$shot"
echo "e2e passed; screenshot: $shot"
