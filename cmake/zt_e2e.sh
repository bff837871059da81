#!/usr/bin/env bash
# One end-to-end run of a program on the platform layer (see
# cmake/ZtEndToEnd.cmake): a private folder, the script, the console log and
# snapshots compared with golden files.  Exit 77 (skipped) when the Xvfb
# form is asked for and Xvfb is not installed.
set -uo pipefail
program= script= data= out= imgdiff= log= xvfb=0
snaps=()
pargs=()
files=()
masks=()
outputs=()
companions=()
child_script= child_log=
while [ $# -gt 0 ]; do
  case "$1" in
    --program) program=$2; shift 2 ;;
    --script) script=$2; shift 2 ;;
    --data) data=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --imgdiff) imgdiff=$2; shift 2 ;;
    --log) log=$2; shift 2 ;;
    --snap) snaps+=("$2"); shift 2 ;;
    --arg) pargs+=("$2"); shift 2 ;;
    --file) files+=("$2"); shift 2 ;;
    --mask) masks+=("$2"); shift 2 ;;
    --output) outputs+=("$2"); shift 2 ;;
    --companion) companions+=("$2"); shift 2 ;;
    --child-script) child_script=$2; shift 2 ;;
    --child-log) child_log=$2; shift 2 ;;
    --xvfb) xvfb=1; shift ;;
    *) echo "zt_e2e: unknown argument $1" >&2; exit 2 ;;
  esac
done
if [ "$xvfb" = 1 ] && ! command -v Xvfb >/dev/null 2>&1; then
  echo "zt_e2e: Xvfb is not installed; skipped"
  exit 77
fi
work=$(mktemp -d)
xpid=
cleanup() {
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null && wait "$xpid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$out"
# The program runs from its own folder: its settings file lives beside it.
ln "$program" "$work/" 2>/dev/null || cp "$program" "$work/"
# Programs the one under test starts from its own folder.
for c in ${companions[@]+"${companions[@]}"}; do
  ln "$c" "$work/" 2>/dev/null || cp "$c" "$work/" || exit 2
done
# Input files the script opens by name, copied from the test data.
for f in ${files[@]+"${files[@]}"}; do
  cp "$data/$f" "$work/" || exit 2
done
cd "$work" || exit 2
if [ "$xvfb" = 1 ]; then
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xpid=$!
  exec 3>&-
  for _ in $(seq 1 100); do
    [ -s "$work/display" ] && break
    sleep 0.05
  done
  if [ ! -s "$work/display" ]; then echo "zt_e2e: Xvfb did not start" >&2; exit 1; fi
  export DISPLAY=":$(head -n1 "$work/display")"
  unset ZT_BACKEND
else
  export ZT_BACKEND=headless
  unset DISPLAY
fi
export ZT_SCRIPT="$script" ZT_CONSOLE_LOG="$work/console.log"
if [ -n "$child_script" ]; then
  export ZT_CHILD_SCRIPT="$child_script" ZT_CHILD_CONSOLE_LOG="$work/child.log"
fi
# Every program started inherits descriptor 9 and with it the lock taken on
# it: the lock is free again only when the last of them has ended.
exec 9>"$work/.running"
flock -x 9
"./$(basename "$program")" ${pargs[@]+"${pargs[@]}"} </dev/null >"$work/stdout.txt" 2>"$work/stderr.txt"
rc=$?
exec 9>&-
if ! flock -x -w 60 "$work/.running" true; then
  echo "zt_e2e: a program it started is still running after 60 s" >&2
  rc=1
fi
status=0
if [ "$rc" != 0 ]; then
  echo "zt_e2e: the program exited with $rc" >&2
  cat "$work/stderr.txt" >&2
  status=1
fi
if [ -n "$log" ]; then
  # Texts that change from run to run (times) become "#" in the log.
  for m in ${masks[@]+"${masks[@]}"}; do sed -E -i "s/$m/#/g" "$work/console.log"; done
  if [ -n "${ZT_UPDATE_GOLDEN:-}" ]; then cp "$work/console.log" "$data/$log"; fi
  if ! cmp -s "$work/console.log" "$data/$log"; then
    echo "zt_e2e: console log differs from $log:" >&2
    diff "$data/$log" "$work/console.log" >&2
    cp "$work/console.log" "$out/$log"
    status=1
  fi
fi
if [ -n "$child_log" ]; then
  if [ -n "${ZT_UPDATE_GOLDEN:-}" ]; then cp "$work/child.log" "$data/$child_log"; fi
  if ! cmp -s "$work/child.log" "$data/$child_log"; then
    echo "zt_e2e: the started program's console log differs from $child_log:" >&2
    diff "$data/$child_log" "$work/child.log" >&2
    cp "$work/child.log" "$out/$child_log" 2>/dev/null
    status=1
  fi
fi
for f in ${outputs[@]+"${outputs[@]}"}; do
  if [ ! -f "$work/$f" ]; then echo "zt_e2e: no output file $f" >&2; status=1; continue; fi
  if [ -n "${ZT_UPDATE_GOLDEN:-}" ]; then cp "$work/$f" "$data/$f"; fi
  if ! cmp -s "$work/$f" "$data/$f"; then
    cp "$work/$f" "$out/$f"
    echo "zt_e2e: $f differs from its golden; kept as $out/$f" >&2
    status=1
  fi
done
for s in ${snaps[@]+"${snaps[@]}"}; do
  if [ ! -f "$work/$s" ]; then echo "zt_e2e: no snapshot $s" >&2; status=1; continue; fi
  if [ -n "${ZT_UPDATE_GOLDEN:-}" ]; then cp "$work/$s" "$data/$s"; fi
  if ! "$imgdiff" "$data/$s" "$work/$s" "$out/$s.diff.png"; then
    cp "$work/$s" "$out/$s"
    echo "zt_e2e: $s differs; see $out/$s.diff.png" >&2
    status=1
  fi
done
exit $status
