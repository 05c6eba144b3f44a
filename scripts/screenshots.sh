#!/usr/bin/env bash
# Screenshots of the window working against the module simulator, one per tab, each taken after
# the tab's queries have filled it, under a virtual X display (Xvfb) at three settings:
#   default      the designed 1110x648 window on a 1280x800 screen (these are in the README)
#   1024x768     a 1024x768 screen
#   1024x768-1.5 the same screen at QT_SCALE_FACTOR=1.5
#   dark         the designed window in the dark palette (KT730_PALETTE=dark), and the Trend
#                window polling the simulator in it (dark-6-trend.png)
# Then the check: on the same display at the two small settings, ui_fits_screen_test asks Qt where
# every control of each tab lies and fails if one lies off the visible window, out of its page's
# scroll range, cut off, squeezed or over another.
#
#   scripts/screenshots.sh [--out DIR] [--build-dir DIR] [--no-build]
#
# DIR defaults to docs/screenshots, the build directory to build/. --no-build uses what the build
# directory holds (kt730-config, sim/kt730-sim, tests/ui/ui_fits_screen_test). Installs what is
# missing with scripts/setup.sh (Xvfb, xwd, ImageMagick and xdotool among it).
set -euo pipefail
cd "$(dirname "$0")/.."

out=docs/screenshots
build=build
do_build=1
while (($#)); do
  case "$1" in
    --out) out=$2; shift 2 ;;
    --build-dir) build=$2; shift 2 ;;
    --no-build) do_build=0; shift ;;
    *) echo "usage: $0 [--out DIR] [--build-dir DIR] [--no-build]" >&2; exit 2 ;;
  esac
done

# Xvfb, xwd, ImageMagick and xdotool come with what scripts/setup.sh installs where missing.
scripts/setup.sh
# ImageMagick's own convert, whatever else a PATH may put first.
convert=/usr/bin/convert

if ((do_build)); then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j"$(nproc)" --target kt730-config kt730-sim ui_fits_screen_test
fi
app=$build/kt730-config
sim=$build/sim/kt730-sim
fits_test=$build/tests/ui/ui_fits_screen_test
for program in "$app" "$sim" "$fits_test"; do
  [ -x "$program" ] || { echo "missing $program: build it first" >&2; exit 1; }
done

work=$(mktemp -d)
pids=()
stop_all() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  pids=()
}
trap 'stop_all; rm -rf "$work"' EXIT
mkdir -p "$out"

# Time for one exchange: the write, the module's answer, the receive wait and the parse.
exchange=1.5
# Time for a key press to be handled.
settle=0.3

# Starts Xvfb with one screen of $1 (WxH) on a free display; sets $DISPLAY.
start_display() {
  local ready=$work/display
  : >"$ready"
  Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp 3>"$ready" 2>"$work/xvfb.log" &
  pids+=($!)
  for _ in $(seq 100); do
    [ -s "$ready" ] && break
    sleep 0.1
  done
  [ -s "$ready" ] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
  DISPLAY=":$(head -n 1 "$ready")"
  export DISPLAY
}

# Starts the simulator on a pseudo-terminal; sets $device.
start_simulator() {
  local printed=$work/sim.out
  : >"$printed"
  "$sim" --frozen --quiet >"$printed" 2>/dev/null &
  pids+=($!)
  for _ in $(seq 50); do
    [ -s "$printed" ] && break
    sleep 0.1
  done
  device=$(head -n 1 "$printed")
  [ -n "$device" ] || { echo "the simulator did not start" >&2; exit 1; }
}

key() {
  xdotool key --delay 50 "$@"
  sleep "$settle"
}

# Tab stops from the tab bar to a button of the current page (the Module menu beside the tabs is
# the first), as the pages order them; the button is pressed with the space bar, and as many
# Shift+Tab bring the focus back to the tab bar.
press_after_tabs() {
  xdotool key --repeat "$1" --delay 60 Tab
  key space
  sleep "$exchange"
  xdotool key --repeat "$1" --delay 60 shift+Tab
  sleep "$settle"
}

# The window's part of the screen, as a PNG.
shoot() {
  local X Y WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$window" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
  xwd -root -silent |
    "$convert" xwd:- -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage -strip -colors 128 "PNG8:$1"
  echo "  $1"
}

# The Trend window from the keyboard (Ctrl+T), polling the simulator every 2 s (the interval is
# the fifth control Tab reaches) for a few rounds, started with F5 and zoomed in with Ctrl+= to
# the last 20 s; shot as $1.
shoot_trend() {
  key ctrl+t
  local trend
  trend=$(timeout 30 xdotool search --sync --onlyvisible --name '^Trend$' | head -n 1 || true)
  [ -n "$trend" ] || { echo "the Trend window did not show" >&2; cat "$work/app.log" >&2; exit 1; }
  xdotool windowfocus --sync "$trend"
  sleep 1
  xdotool key --repeat 4 --delay 60 Tab
  key ctrl+a
  xdotool type --delay 60 "2"
  key Tab F5
  xdotool key --repeat 5 --delay 60 ctrl+equal
  sleep 12
  # The window itself (read from the screen, the Trend window over the main one shows black).
  xwd -id "$trend" -silent | "$convert" xwd:- -strip -colors 128 "PNG8:$1"
  echo "  $1"
  key F5
}

# One setting: $1 name, $2 screen, $3 scale factor, $4 palette (empty: the desktop's).
shoot_setting() {
  local name=$1 screen=$2 scale=$3 palette=${4:-}
  echo "$name: screen $screen, scale $scale${palette:+, $palette palette}"
  start_display "$screen"
  start_simulator
  # A settings folder of its own: no remembered size or port from an earlier session.
  XDG_CONFIG_HOME=$work/config-$name QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale \
    KT730_PALETTE=$palette "$app" --port "$device" >"$work/app.log" 2>&1 &
  pids+=($!)
  window=$(timeout 30 xdotool search --sync --onlyvisible --name '^KT730-T-B-2$' | head -n 1 ||
    true)
  [ -n "$window" ] || { echo "the window did not show" >&2; cat "$work/app.log" >&2; exit 1; }
  xdotool windowfocus --sync "$window"
  sleep 1
  # The focus starts on the tab bar: Ctrl+O opens the port, F5 runs the tab's main query, Right
  # goes to the next tab.
  key ctrl+o
  local tab
  for tab in system-parameter transparent-mode modbus-parameter-configuration \
    monitoring-command current-output; do
    key F5
    sleep "$exchange"
    case $tab in
      transparent-mode) press_after_tabs 21 ;;  # "HART Command Query" after the identity
      monitoring-command) press_after_tabs 9 ;;  # the second command's "Query"
      current-output) press_after_tabs 13 ;;     # the present values' "Query"
    esac
    shoot "$out/$name-$((++index))-$tab.png"
    key Right
  done
  [ -z "$palette" ] || shoot_trend "$out/$name-$((++index))-trend.png"
  index=0
  stop_all
}

# The geometry check on a real X server: $1 screen, $2 scale factor.
check_setting() {
  echo "geometry check: screen $1, scale $2"
  start_display "$1"
  QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$2 "$fits_test" -silent
  stop_all
}

index=0
shoot_setting default 1280x800 1
shoot_setting 1024x768 1024x768 1
shoot_setting 1024x768-1.5 1024x768 1.5
shoot_setting dark 1280x800 1 dark
check_setting 1024x768 1
check_setting 1024x768 1.5
echo "Screenshots in $out; every control of each tab can be brought into view."
