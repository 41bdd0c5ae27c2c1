#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The desktop program as a person uses it, under a private X server: the
# silent exit, the settings failure message, the main window and its size,
# the menus by keyboard and mouse, the About box, the keys that do nothing,
# Exit, the summary under a light and a dark theme, and what a screen reader
# reads of it. Screenshots go to OUTDIR.
#
# gui_test.sh WYNPRINT SOURCE_DIR OUTDIR
source "$(dirname "$0")/lib.sh"

WYNPRINT=$1
SOURCE_DIR=$2
e2e_setup "$3"

bills="$E2E_TMP/bills"
mkdir -p "$bills"
cp "$SOURCE_DIR/examples/Jul13.mbf" "$bills/"
write_settings "$bills"
sum_before=$(cd "$bills" && md5sum *)

# --- neither file of the month: no window, no message box, exit code 0;
# why each file cannot be opened goes to standard error only
rc=0
timeout 20 "$WYNPRINT" "$bills/Aug13.mbf" >"$E2E_TMP/missing.out" 2>"$E2E_TMP/missing.err" || rc=$?
check "missing bill exits with 0" test "$rc" -eq 0
check "missing bill prints nothing on standard output" test ! -s "$E2E_TMP/missing.out"
check "missing bill says why on standard error, and nothing else" test "$(cat "$E2E_TMP/missing.err")" = \
  "wynprint: $bills/Aug13.mbf: No such file or directory; $bills/Aug13.iuf: No such file or directory"
check "missing bill shows no window" bash -c '! xdotool search --name "WYN Print" >/dev/null 2>&1'
mkdir "$bills/Sep13.mbf"
mkfifo "$bills/Sep13.iuf"
rc=0
timeout 20 "$WYNPRINT" "$bills/Sep13.iuf" >/dev/null 2>"$E2E_TMP/odd.err" || rc=$?
check "a folder and a FIFO for the bill exit with 0" test "$rc" -eq 0
check "a folder and a FIFO for the bill are said as such" grep -qxF \
  "wynprint: $bills/Sep13.mbf: is a folder; $bills/Sep13.iuf: is not a regular file" "$E2E_TMP/odd.err"
rm -r "$bills/Sep13.mbf" "$bills/Sep13.iuf"

# --- settings that cannot be loaded: the framework's message, then exit 0
cp "$HOME/.config/ZAN/billing.ini" "$E2E_TMP/good.ini"
printf '[Auto]\nLast=01/13/1990\n' >"$HOME/.config/ZAN/billing.ini"
"$WYNPRINT" "$bills/Jul13.mbf" >/dev/null 2>"$E2E_TMP/failure.err" &
app=$!
E2E_PIDS+=($app)
if box=$(wait_window '^WYN Print$'); then
  check "settings failure message shown" true
  import -window "$box" "$E2E_OUT/settings-failure.png"
  keys "$box" Return
else
  check "settings failure message shown" false
fi
rc=0
timeout 10 tail --pid=$app -f /dev/null || true
wait $app || rc=$?
check "settings failure exits with 0" test "$rc" -eq 0
# The same words on standard error, naming the file, the key and the value.
check "settings failure names the file, key and value on standard error" grep -qxF \
  "wynprint: $HOME/.config/ZAN/billing.ini: [Auto] Last = 01/13/1990 is not a date (dd/mm/yyyy, 1970 or later)" \
  "$E2E_TMP/failure.err"
cp "$E2E_TMP/good.ini" "$HOME/.config/ZAN/billing.ini"

# --- the main window on the sample bill
"$WYNPRINT" "$bills/Jul13.mbf" >"$E2E_TMP/app.out" 2>&1 &
app=$!
E2E_PIDS+=($app)
main=$(wait_window '^Jul13.mbf - WYN Print$') || {
  echo "FAILED: main window"
  cat "$E2E_TMP/app.out"
  exit 1
}
size_is() { test "$(window_size "$main")" = "$1"; }
check "main window is 500 x 150 once shown" wait_for 5 size_is 500x150
sleep 0.3
import -window "$main" "$E2E_OUT/main-window.png"
check "main window screenshot" test -s "$E2E_OUT/main-window.png"
origin=$(window_origin "$main")

# The About box by its mnemonics, closed with Escape.
keys "$main" alt+p a
if about=$(wait_window '^About WYN Print$'); then
  check "About opens from Print, About" true
  sleep 0.3
  import -window "$about" "$E2E_OUT/about-box.png"
  read -r ax ay <<<"$(window_origin "$about" | tr , ' ')"
  read -r aw ah <<<"$(window_size "$about" | tr x ' ')"
  read -r mx my <<<"$(tr , ' ' <<<"$origin")"
  # Centred on the main window, to a pixel.
  check "About centred on the main window" \
    test $(((2 * ax + aw) - (2 * mx + 500))) -ge -2 -a $(((2 * ax + aw) - (2 * mx + 500))) -le 2 \
    -a $(((2 * ay + ah) - (2 * my + 150))) -ge -2 -a $(((2 * ay + ah) - (2 * my + 150))) -le 2
  keys "$about" Escape
  check "Escape closes About" wait_gone '^About WYN Print$' 5
else
  check "About opens from Print, About" false
fi

# Again, closed by a mouse click on OK (bottom right of the box).
keys "$main" alt+p a
if about=$(wait_window '^About WYN Print$'); then
  read -r aw ah <<<"$(window_size "$about" | tr x ' ')"
  xdotool mousemove --window "$about" $((aw * 204 / 234)) $((ah * 80 / 93)) click 1
  check "OK closes About" wait_gone '^About WYN Print$' 5
fi

# Dragged to another size, the window snaps back with its corner in place.
xdotool windowsize "$main" 800 400
sleep 0.3
check "resized window snaps to 500 x 150" wait_for 5 size_is 500x150
check "resize keeps the top-left corner" test "$(window_origin "$main")" = "$origin"

# Keys of the accelerator table: nothing opens, prints or writes.
windows_before=$(xdotool search --onlyvisible --name '.' 2>/dev/null | sort | tr '\n' ' ')
keys "$main" ctrl+n ctrl+o ctrl+s ctrl+p ctrl+z alt+BackSpace ctrl+x shift+Delete ctrl+c \
  ctrl+Insert ctrl+v shift+Insert F6 shift+F6
sleep 0.5
windows_after=$(xdotool search --onlyvisible --name '.' 2>/dev/null | sort | tr '\n' ' ')
check "accelerator keys open no window" test "$windows_before" = "$windows_after"
check "accelerator keys change no bill file" test "$(cd "$bills" && md5sum *)" = "$sum_before"
check "program still runs after the keys" kill -0 "$app"

# Exit, on the menu bar itself, by a mouse click.
xdotool mousemove --window "$main" 62 9 click 1
rc=0
timeout 10 tail --pid=$app -f /dev/null || true
kill -0 "$app" 2>/dev/null && { echo "still running"; kill "$app"; }
wait $app || rc=$?
check "Exit ends the program with 0" test "$rc" -eq 0
check "the program printed nothing" test ! -s "$E2E_TMP/app.out"

# The summary in the desktop's colours: the light theme of the toolkit, and
# a dark desktop theme (gtk3 platform theme with Adwaita-dark), as the menus
# and dialogs get them. The view's pixels below the text are the window
# colour, and its text is the window text colour.
luminance() { convert "$1" -crop "1x1+$2+$3" -format '%[fx:int(255*luminance)]' info:; }
brightest() { convert "$1" -crop 460x90+20+30 -format '%[fx:int(255*maxima.luminance)]' info:; }
darkest() { convert "$1" -crop 460x90+20+30 -format '%[fx:int(255*minima.luminance)]' info:; }
theme_shot() {
  local name=$1
  shift
  env "$@" "$WYNPRINT" "$bills/Jul13.mbf" >"$E2E_TMP/$name.out" 2>&1 &
  local pid=$!
  E2E_PIDS+=($pid)
  local id
  if id=$(wait_window '^Jul13.mbf - WYN Print$'); then
    sleep 0.5
    import -window "$id" "$E2E_OUT/summary-$name.png"
  fi
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  test -s "$E2E_OUT/summary-$name.png"
}
check "light summary screenshot" theme_shot light
if [ -s "$E2E_OUT/summary-light.png" ]; then
  check "light summary is dark text on a light window" \
    test "$(luminance "$E2E_OUT/summary-light.png" 480 140)" -gt 200 -a "$(darkest "$E2E_OUT/summary-light.png")" -lt 60
fi
plugins=$(qtpaths6 --plugin-dir 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)
if [ -e "$plugins/platformthemes/libqgtk3.so" ]; then
  check "dark summary screenshot" theme_shot dark QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark
  if [ -s "$E2E_OUT/summary-dark.png" ]; then
    check "dark summary is light text on a dark window" \
      test "$(luminance "$E2E_OUT/summary-dark.png" 480 140)" -lt 80 -a "$(brightest "$E2E_OUT/summary-dark.png")" -gt 190
  fi
else
  echo "note: no gtk3 platform theme (qt6-gtk-platformtheme): the dark theme is not tried"
fi

# A screen reader finds the summary: over AT-SPI, on a session bus and an
# accessibility bus of the test's own, switched on as a screen reader does,
# the view's name is the first row and its description the others.
atspi_ready() {
  command -v dbus-daemon >/dev/null && command -v dbus-send >/dev/null &&
    [ -x /usr/libexec/at-spi-bus-launcher ] &&
    /usr/bin/python3 -c "import gi; gi.require_version('Atspi', '2.0')" 2>/dev/null
}
if atspi_ready; then
  bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null)
  E2E_PIDS+=($(sed -n 2p <<<"$bus"))
  export DBUS_SESSION_BUS_ADDRESS=$(head -1 <<<"$bus")
  /usr/libexec/at-spi-bus-launcher --launch-immediately >"$E2E_TMP/atspi.log" 2>&1 &
  E2E_PIDS+=($!)
  wait_for 10 dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
    >/dev/null
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
    string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null
  cat >"$E2E_TMP/atspi.py" <<'PY'
# Prints role, name and description of every node of the application whose
# window is titled sys.argv[1], one a line, tab-separated (line ends as \n).
import sys, time
import gi
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi

def nodes(node):
    yield node
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield from nodes(child)

desktop = Atspi.get_desktop(0)
for _ in range(200):
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        found = app is not None and [n for n in nodes(app)]
        if found and any(n.get_name() == sys.argv[1] for n in found):
            for n in found:
                print("\t".join(t.replace("\n", "\\n") for t in (n.get_role_name(), n.get_name(), n.get_description())))
            sys.exit(0)
    time.sleep(0.1)
sys.exit(1)
PY
  "$WYNPRINT" "$bills/Jul13.mbf" >"$E2E_TMP/atspi-app.out" 2>&1 &
  app=$!
  E2E_PIDS+=($app)
  timeout 60 /usr/bin/python3 "$E2E_TMP/atspi.py" 'Jul13.mbf - WYN Print' >"$E2E_OUT/atspi-tree.txt" 2>&1 || true
  cat "$E2E_OUT/atspi-tree.txt"
  check "screen reader reads the summary" grep -qP \
    '\tBill: July 2013\tDownloaded: Forums Bill: Thu Aug 01 06:00:00 2013\\nInternet Bill: Not Downloaded$' \
    "$E2E_OUT/atspi-tree.txt"
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  unset DBUS_SESSION_BUS_ADDRESS
else
  echo "note: no AT-SPI (dbus-daemon, at-spi2-core, python3-gi, gir1.2-atspi-2.0): the screen reader is not tried"
fi

# The per-user desktop registration made at start.
check "desktop entry written" grep -q "^Exec=$(readlink -f "$WYNPRINT") %f$" \
  "$HOME/.local/share/applications/wynprint.desktop"
check "bill type written" test -f "$HOME/.local/share/mime/packages/wynprint.xml"
check "bill type is the default" grep -q '^application/x-zanbil=wynprint.desktop;' "$HOME/.config/mimeapps.list"

# --- settings read as defaults or zeros: said on standard error, once each,
# and the window opens with the values used as before
printf '[ZANIP]\nEnable=yes please\nStart Date=99/99/99\n[Graphs]\nPeakColor=red\n' \
  >"$HOME/.config/ZAN/billing.ini"
"$WYNPRINT" "$bills/Jul13.mbf" >/dev/null 2>"$E2E_TMP/values.err" &
app=$!
E2E_PIDS+=($app)
check "settings with odd values open the window" wait_window '^Jul13.mbf - WYN Print$' >/dev/null
kill "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true
ini="$HOME/.config/ZAN/billing.ini"
for line in "[ZANIP] Enable = yes please is not a number; 0 is used" \
  "[ZANIP] Start Date = 99/99/99 is not a date from 06/10/95 to 31/12/99 (dd/mm/yy); 01/01/1970 is used" \
  "[Graphs] PeakColor = red is not a colour of three numbers (R G B); 0 0 0 is used"; do
  check "settings warning once: $line" test "$(grep -cxF "wynprint: warning: $ini: $line" "$E2E_TMP/values.err")" -eq 1
done
rm "$ini"
mkdir "$ini"
timeout 20 "$WYNPRINT" "$bills/Aug13.mbf" >/dev/null 2>"$E2E_TMP/unreadable.err" || true
check "a settings file that cannot be read is said, with why" grep -qxF \
  "wynprint: warning: $ini: is a folder; every setting takes its default" "$E2E_TMP/unreadable.err"
rmdir "$ini"
cp "$E2E_TMP/good.ini" "$ini"

# --- the user's files kept: a mimeapps.list linked to a dotfiles copy with
# the user's own viewer stays as it is; a FIFO for the bill type neither
# hangs the start nor is replaced; a mimeapps.list over 1 MB is left alone
mkdir -p "$HOME/dotfiles"
printf '[Default Applications]\napplication/x-zanbil=viewer.desktop;\n' >"$HOME/dotfiles/mimeapps.list"
chmod 600 "$HOME/dotfiles/mimeapps.list"
dotfiles_before=$(cat "$HOME/dotfiles/mimeapps.list")
rm "$HOME/.config/mimeapps.list"
ln -s ../dotfiles/mimeapps.list "$HOME/.config/mimeapps.list"
mv "$HOME/.local/share/mime/packages/wynprint.xml" "$E2E_TMP/wynprint.xml"
mkfifo "$HOME/.local/share/mime/packages/wynprint.xml"
"$WYNPRINT" "$bills/Jul13.mbf" >/dev/null 2>"$E2E_TMP/kept.err" &
app=$!
E2E_PIDS+=($app)
kept=$(wait_window '^Jul13.mbf - WYN Print$') || kept=
# The registration runs once the window is painted: it says the FIFO, and the
# window still answers its Exit on the menu bar.
check "the FIFO is said, without waiting on it" wait_for 20 grep -qxF \
  "wynprint: warning: $HOME/.local/share/mime/packages/wynprint.xml: not a regular file; left as it is" \
  "$E2E_TMP/kept.err"
if [ -n "$kept" ]; then
  xdotool mousemove --window "$kept" 62 9 click 1 || true
fi
check "a FIFO for the bill type does not hang the program" wait_for 10 bash -c "! kill -0 $app"
kill "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true
check "the FIFO stays a FIFO" test -p "$HOME/.local/share/mime/packages/wynprint.xml"
# The type as it was, so that no rebuild of the desktop's database is
# started to outlive the test; a start that finds no bill registers too.
rm "$HOME/.local/share/mime/packages/wynprint.xml"
mv "$E2E_TMP/wynprint.xml" "$HOME/.local/share/mime/packages/wynprint.xml"
timeout 20 "$WYNPRINT" "$bills/Aug13.mbf" >/dev/null 2>&1 || true
check "mimeapps.list is still a link" test -L "$HOME/.config/mimeapps.list"
check "the user's default viewer stays" test "$(cat "$HOME/dotfiles/mimeapps.list")" = "$dotfiles_before"
check "the dotfiles copy keeps its mode" test "$(stat -c %a "$HOME/dotfiles/mimeapps.list")" = 600
rm "$HOME/.config/mimeapps.list"
head -c 1100000 /dev/zero | tr '\0' '#' >"$HOME/.config/mimeapps.list"
timeout 20 "$WYNPRINT" "$bills/Aug13.mbf" >/dev/null 2>"$E2E_TMP/large.err" || true
check "a mimeapps.list over 1 MB is left alone" test "$(stat -c %s "$HOME/.config/mimeapps.list")" -eq 1100000
check "a mimeapps.list over 1 MB is said" grep -qF "$HOME/.config/mimeapps.list: larger than 1 MB" "$E2E_TMP/large.err"

e2e_finish
