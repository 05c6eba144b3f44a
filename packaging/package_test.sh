#!/usr/bin/env bash
# Usage: package_test.sh BUILD_DIR VERSION APP_ID
# Builds the Debian package from BUILD_DIR with CPack, checks its fields and lints it, installs it
# on this machine, runs the installed programs and removes the package again, also when a step
# fails. Needs root or passwordless sudo; without them it exits 77 (skipped).
set -euo pipefail
build=$1 version=$2 app_id=$3
package=kt730-config

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif sudo -n true 2>/dev/null; then
  as_root=(sudo -n)
else
  echo "skipped: installing a package needs root or passwordless sudo"
  exit 77
fi

work=$(mktemp -d)
sim_pid=""
installed=0
cleanup() {
  if [ -n "$sim_pid" ]; then kill -KILL "$sim_pid" 2>/dev/null || true; fi
  if ((installed)); then
    "${as_root[@]}" dpkg -r "$package" >/dev/null || echo "could not remove $package" >&2
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
step() { echo "== $*"; }

step "build the package"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
deb="$work/${package}_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { ls "$work"; fail "cpack made no $(basename "$deb")"; }

step "control fields"
field() { dpkg-deb --field "$deb" "$1"; }
dpkg-deb --field "$deb" Package Version Architecture Section Priority Maintainer Homepage Depends
[ "$(field Version)" = "$version" ] || fail "package version $(field Version), project $version"
for name in Section Maintainer Homepage Description; do
  [ -n "$(field "$name")" ] || fail "empty $name"
done
# The libraries must have been found from the binaries, besides Qt's run-time plugins.
depends=$(field Depends | sed -e 's/ ([^)]*)//g' -e 's/, /\n/g')
# The trend's plot library (QCustomPlot built for Qt 6) comes the same way, from the plot's module.
for dependency in libqt6serialport6 libqt6widgets6 libqt6core6 libstdc++6 libc6 qt6-qpa-plugins \
                  libqcustomplot2.1-qt6; do
  grep -qxF "$dependency" <<<"$depends" || fail "Depends lacks $dependency"
done

step "lintian"
lintian --fail-on error "$deb" || fail "lintian reports errors"

step "install"
installed=1
"${as_root[@]}" dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i"; }
[ "$(dpkg-query -W -f='${Version}' "$package")" = "$version" ] || fail "installed version"
for file in /usr/bin/kt730-config /usr/bin/kt730-sim \
  "/usr/share/applications/$app_id.desktop" "/usr/share/metainfo/$app_id.metainfo.xml" \
  /usr/share/icons/hicolor/scalable/apps/kt730-config.svg \
  /usr/share/icons/hicolor/{16x16,32x32,48x48,64x64,128x128,256x256}/apps/kt730-config.png \
  /usr/share/man/man1/kt730-config.1.gz /usr/share/man/man1/kt730-sim.1.gz \
  /usr/share/doc/kt730-config/copyright /usr/share/doc/kt730-config/changelog.gz; do
  [ -f "$file" ] || fail "not installed: $file"
done

step "run the installed kt730-config"
out=$(/usr/bin/kt730-config --version)
echo "$out"
[ "$out" = "kt730-config $version" ] || fail "kt730-config --version says '$out'"

step "open the Trend window of the installed kt730-config"
# Its plot's module is installed under the library folder, and the program finds and loads it
# there when the window opens (and not before: the program itself does not need its libraries).
module=$(dpkg -L "$package" | grep '/kt730-config/kt730-trend-plot\.so$' || true)
[ -n "$module" ] && [ -f "$module" ] || fail "the trend's plot module is not installed"
echo "module $module"
if readelf -d /usr/bin/kt730-config | grep -E 'NEEDED.*(QCustomPlot|PrintSupport)'; then
  fail "kt730-config links the plot's libraries itself"
fi
mkdir "$work/config"
probe=$(cd "$work" && XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen \
  KT730_EXIT_WHEN_SHOWN=trend /usr/bin/kt730-config 2>&1 >/dev/null | grep -o 'trend_ms=.*') ||
  fail "the installed kt730-config did not open the Trend window"
echo "$probe"
[[ "$probe" == *" plot_module=$module message=" ]] || fail "the Trend window did not load $module"

step "run the installed kt730-sim"
/usr/bin/kt730-sim --quiet >"$work/sim.out" 2>"$work/sim.err" &
sim_pid=$!
for _ in $(seq 100); do
  [ "$(wc -l <"$work/sim.out")" -ge 1 ] && break
  kill -0 "$sim_pid" 2>/dev/null || break
  sleep 0.05
done
device=$(head -n 1 "$work/sim.out")
[ -n "$device" ] || { cat "$work/sim.err"; fail "kt730-sim printed no device"; }
[ -c "$device" ] || fail "kt730-sim printed '$device', not a character device"
echo "device $device"
# One exchange: the connection check and the module's identity.
exec 3<>"$device"
stty -F "$device" raw -echo
printf 'QQQ#QV#' >&3
reply=""
IFS= read -r -t 5 -N 20 reply <&3 || true
exec 3<&-
[ "$reply" = "QV:KT730-T-B-2,V1.00" ] || fail "kt730-sim answered '$reply'"
kill -TERM "$sim_pid"
for _ in $(seq 100); do
  kill -0 "$sim_pid" 2>/dev/null || break
  sleep 0.05
done
kill -0 "$sim_pid" 2>/dev/null && fail "kt730-sim still runs 5 s after SIGTERM"
sim_status=0
wait "$sim_pid" || sim_status=$?
sim_pid=""
[ "$sim_status" -eq 0 ] || fail "kt730-sim ended with $sim_status after SIGTERM"

step "remove"
"${as_root[@]}" dpkg -r "$package" >"$work/dpkg.log" 2>&1 ||
  { cat "$work/dpkg.log"; fail "dpkg -r"; }
installed=0
[ ! -e /usr/bin/kt730-config ] || fail "/usr/bin/kt730-config is still there"
echo "package built, installed, run and removed"
