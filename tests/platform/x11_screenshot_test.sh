#!/usr/bin/env bash
# The X11 backend under Xvfb shows the demo window exactly as the headless
# snapshot of it: a screenshot (ImageMagick import) is compared pixel for
# pixel with the headless picture.  Skipped (77) without Xvfb or import.
set -uo pipefail
demo=$1 imgdiff=$2
for tool in Xvfb import; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed; skipped"; exit 77; }
done
work=$(mktemp -d)
xpid= dpid=
cleanup() {
  [ -n "$dpid" ] && kill "$dpid" 2>/dev/null
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null && wait "$xpid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 2
printf 'snap headless.png\nquit\n' >headless.script
ZT_BACKEND=headless ZT_SCRIPT=headless.script "$demo" </dev/null >/dev/null 2>&1 || { echo "headless run failed"; exit 1; }
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xpid=$!
exec 3>&-
for _ in $(seq 1 100); do [ -s display ] && break; sleep 0.05; done
[ -s display ] || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n1 display)"
unset ZT_BACKEND
printf 'wait 300\nsnap x11.png\nwait 2000\nquit\n' >x11.script
ZT_SCRIPT=x11.script "$demo" </dev/null >/dev/null 2>x11.err &
dpid=$!
for _ in $(seq 1 100); do [ -s x11.png ] && break; sleep 0.05; done
[ -s x11.png ] || { echo "the X11 run made no snapshot"; cat x11.err; exit 1; }
# The demo keeps its window up for two seconds after its snapshot; the X
# server may show it a little later than the program wrote it (a loaded
# machine), so the screen is taken again until it shows the picture.
# The demo's main window sits at 30,40 and is 320 x 200 pixels.
shown=1
for _ in $(seq 1 12); do
  sleep 0.15
  import -window root -crop 320x200+30+40 +repage screen.png || { echo "import failed"; exit 1; }
  "$imgdiff" headless.png screen.png >diff.txt 2>&1 && { shown=0; break; }
done
wait "$dpid"
rc=$?
dpid=
[ "$rc" = 0 ] || { echo "the X11 run exited with $rc"; cat x11.err; exit 1; }
"$imgdiff" headless.png x11.png || { echo "the X11 snapshot differs from the headless one"; exit 1; }
[ "$shown" = 0 ] || { echo "the screen never showed the window as the headless snapshot:"; cat diff.txt; exit 1; }
