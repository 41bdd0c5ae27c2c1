#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The desktop program on a Wayland compositor: a headless weston of the
# test's own, the toolkit's Wayland plugin and no X server. The program's
# window paints there, and the print dialog opens there (app_wayland_test,
# in process). Screenshots of the compositor's screen go to OUTDIR.
#
# wayland_test.sh WYNPRINT APP_WAYLAND_TEST SOURCE_DIR OUTDIR
source "$(dirname "$0")/lib.sh"

WYNPRINT=$1
WAYLAND_TEST=$2
SOURCE_DIR=$3
E2E_OUT=$4
mkdir -p "$E2E_OUT"
command -v weston >/dev/null || e2e_skip "weston is not installed (scripts/install-deps.sh)"
command -v weston-screenshooter >/dev/null || e2e_skip "weston-screenshooter is not installed"
plugins=$(qtpaths6 --plugin-dir 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)
ls "$plugins"/platforms/libqwayland-*.so >/dev/null 2>&1 ||
  e2e_skip "the toolkit's Wayland plugin is not installed (qt6-wayland)"

e2e_private_session wyn-wayland
unset DISPLAY QT_QPA_PLATFORMTHEME

# Headless, drawn by pixman so that its screen can be read back; --debug
# lets weston-screenshooter take it.
timeout 600 weston --backend=headless-backend.so --use-pixman --debug --socket=wyn-wayland \
  --width=1024 --height=768 --idle-time=0 >"$E2E_TMP/weston.log" 2>&1 &
E2E_PIDS+=($!)
export WAYLAND_DISPLAY=wyn-wayland
wait_for 10 test -S "$XDG_RUNTIME_DIR/wyn-wayland" || {
  cat "$E2E_TMP/weston.log"
  echo "weston did not start"
  exit 1
}
sleep 1 # the shell's panel
echo "weston on $WAYLAND_DISPLAY, work folder $E2E_TMP"

bills="$E2E_TMP/bills"
mkdir -p "$bills"
cp "$SOURCE_DIR/examples/Jul13.mbf" "$bills/"
write_settings "$bills"

# The built program paints its summary on Wayland itself: the platform is
# named, so there is no falling back to X. In the asan build the leak
# check's stacks are unwound in full, so that what the Wayland and EGL
# libraries keep is known as theirs.
rc=0
ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0 QT_QPA_PLATFORM=wayland WYN_TRACE_STARTUP=1 timeout 30 "$WYNPRINT" "$bills/Jul13.mbf" \
  >"$E2E_TMP/trace.out" 2>"$E2E_TMP/trace.err" || rc=$?
check "wynprint exits with 0 on Wayland" test "$rc" -eq 0
check "wynprint paints its window on Wayland" \
  grep -q '^wynprint: first paint [0-9]* "Jul13.mbf - WYN Print"$' "$E2E_TMP/trace.err"
cat "$E2E_TMP/trace.err"

# The window and the print dialog, in process, with the screen saved.
rm -f "$E2E_OUT"/wayland-*.png
check "window and print dialog on Wayland" env WYN_SHOT_DIR="$E2E_OUT" timeout 120 "$WAYLAND_TEST"
for shot in wayland-main-window.png wayland-print-dialog.png; do
  check "screenshot $shot" test -s "$E2E_OUT/$shot"
done
# The window and then the dialog changed what the compositor shows.
if command -v compare >/dev/null && [ -s "$E2E_OUT/wayland-main-window.png" ] &&
  [ -s "$E2E_OUT/wayland-print-dialog.png" ]; then
  changed=$(compare -metric AE "$E2E_OUT/wayland-main-window.png" "$E2E_OUT/wayland-print-dialog.png" \
    null: 2>&1 || true)
  check "the print dialog shows on the screen" test "${changed%% *}" -gt 10000
fi
e2e_finish
