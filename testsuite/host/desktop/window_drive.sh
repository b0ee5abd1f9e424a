#!/bin/sh
# Plays the game in a real X11 window (run under xvfb-run): a window
# manager, the launcher, then for each window shape a screenshot of the
# title, a click on the play button at its place on screen, a screenshot of
# what came of it, and Escape back to the title. Writes into OUT:
#   <shape>.png, <shape>-tapped.png   the window's own pixels
#   <shape>.txt                       the window's size and the click: W H X Y
#   window.txt                        the window's name, class and icon
#   gate.png, leave.png               the screen with the grown-ups' questions up
#   xdg-open.txt                        what reached xdg-open (nothing should)
#   exit.txt                          the game's exit status, once Back left
#   game.log                          the game's output
# Usage: window_drive.sh LAUNCHER OUT
set -u
launcher=$1
out=$2
cd "$out" || exit 2

openbox --sm-disable > openbox.log 2>&1 &
wm=$!
trap 'kill $game $wm 2>/dev/null; wait 2>/dev/null' EXIT
sleep 1
# SDL's real X11 driver, whatever the test run around us asked for.
# A page address is set, so only the parental gate stands before it; a
# stand-in xdg-open writes down anything that gets past.
mkdir -p conf/twirl-and-twinkle bin
echo "moreGamesUrl=https://games.test/more" > conf/twirl-and-twinkle/host.properties
printf '#!/bin/sh\necho "$@" >> "%s/xdg-open.txt"\n' "$out" > bin/xdg-open
chmod +x bin/xdg-open
: > xdg-open.txt
SDL_VIDEODRIVER=x11 XDG_CONFIG_HOME="$out/conf" PATH="$out/bin:$PATH" \
    "$launcher" --writable-dir "$out/data" > game.log 2>&1 &
game=$!

# The game's window as it is now: SDL may replace its first window with a
# new one when the renderer is made, so the window is looked up again before
# each use, and only a window that is mapped counts.
find_window() {
    win=""
    for _ in $(seq 1 60); do
        win=$(xdotool search --onlyvisible --class twirl-and-twinkle 2>/dev/null | tail -1)
        if [ -n "$win" ] && xdotool getwindowgeometry "$win" > /dev/null 2>&1; then
            return 0
        fi
        sleep 0.5
    done
    echo "no window appeared" >&2
    exit 1
}
# geometry: WIDTH and HEIGHT of the game's window.
geometry() {
    find_window
    eval "$(xdotool getwindowgeometry --shell "$win")"
}

find_window
sleep 2 # the title's first frames
find_window
{
    echo "name=$(xdotool getwindowname "$win")"
    xprop -id "$win" WM_CLASS 2>&1
    xprop -id "$win" _NET_WM_ICON 2>&1 | grep -o "Icon ([0-9]* x [0-9]*)" | head -1
} > window.txt

# click_until_heard X Y: clicks there and waits until the game logs the
# touch's end. A busy machine can take a while to hear it, or lose a click
# made while the window manager still settles the window; a second click,
# once, covers that.
taps_heard() { grep -c "x==>" game.log 2>/dev/null || true; }
click_until_heard() {
    before=$(taps_heard)
    for attempt in 1 2; do
        xdotool mousemove --window "$win" "$1" "$2" click 1
        for _ in $(seq 1 40); do
            [ "$(taps_heard)" -gt "$before" ] && return 0
            sleep 0.25
        done
        echo "click at $1 $2 not heard (attempt $attempt)" >&2
    done
}

# shape NAME: photographs the window, clicks play where the title shows it
# (design point 527, 797 from the top of the 768 x 1024 frame, fitted 3:4
# into the window), photographs again, then Escape goes back to the title.
shape() {
    sleep 1.5
    geometry
    import -window "$win" "$1.png"
    fw=$WIDTH; fh=$((WIDTH * 4 / 3))
    if [ "$fh" -gt "$HEIGHT" ]; then fh=$HEIGHT; fw=$((HEIGHT * 3 / 4)); fi
    cx=$(( (WIDTH - fw) / 2 + 527 * fw / 768 ))
    cy=$(( (HEIGHT - fh) / 2 + 797 * fh / 1024 ))
    echo "$WIDTH $HEIGHT $cx $cy" > "$1.txt"
    click_until_heard "$cx" "$cy"
    sleep 2
    import -window "$win" "$1-tapped.png"
    xdotool windowactivate --sync "$win" key Escape
    sleep 2
}

geometry
W0=$WIDTH; H0=$HEIGHT
shape opened
xdotool windowsize --sync "$win" 1000 500
shape wide
xdotool windowsize --sync "$win" 420 1000
shape tall
xdotool windowsize --sync "$win" "$W0" "$H0"
shape restored
xdotool windowactivate --sync "$win" key F11
shape fullscreen
xdotool windowactivate --sync "$win" key alt+Return
shape windowed

# The more-games button (design point 70, 954 from the top): the sum comes
# up over the game; Escape cancels it.
sleep 1.5
geometry
click_until_heard $((70 * WIDTH / 768)) $((954 * HEIGHT / 1024))
sleep 2
import -window root gate.png
xdotool windowactivate --sync "$win" key Escape
sleep 1.5
# Escape on the title asks; Enter (No, where the focus starts) stays;
# Escape again leaves.
xdotool windowactivate --sync "$win" key Escape
sleep 3
import -window root leave.png
xdotool windowactivate --sync "$win" key Return
sleep 1.5
xdotool windowactivate --sync "$win" key Escape
sleep 3
xdotool windowactivate --sync "$win" key Escape
for _ in $(seq 1 20); do
    kill -0 "$game" 2>/dev/null || break
    sleep 0.5
done
if kill -0 "$game" 2>/dev/null; then
    echo "running" > exit.txt
else
    wait "$game"
    echo "$?" > exit.txt
fi
exit 0
