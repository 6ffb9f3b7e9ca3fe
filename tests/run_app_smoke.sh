#!/usr/bin/env bash
# Runs the real executable: headless, in a window on Mesa's offscreen driver, under Xvfb,
# and its command line. Exit 77 means "skipped" (no display server could be started).
set -u
exe=$1
mode=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The GL drivers are loaded and unloaded at run time and keep allocations the leak checker
# cannot attribute; our own code is leak-checked by the headless run and the unit tests.
window_env=(SDL_AUDIODRIVER=dummy "ASAN_OPTIONS=${ASAN_OPTIONS:-}:detect_leaks=0")

case "$mode" in
  headless)
    # Boot runs its whole sequence against the content the build laid out, then the library opens.
    "$exe" --headless --frames 120 --data-dir "$work/data" 2>"$work/log" || { cat "$work/log"; exit 1; }
    grep -q "\[Scenes\] library scene loaded" "$work/log" || { cat "$work/log"; echo "boot did not reach the library"; exit 1; }
    # Home's picture cells fetched their thumbnails from the server tree, which caches them.
    ls "$work/data/cache/thumb/"*.jpg >/dev/null 2>&1 || { cat "$work/log"; echo "Home showed no picture thumbnails"; exit 1; }
    grep -q "missing widget\|unknown component type" "$work/log" && { cat "$work/log"; echo "a library template did not build"; exit 1; }
    # A second boot on a warm data directory.
    "$exe" --headless --frames 60 --data-dir "$work/data" 2>"$work/log2" || exit 1
    grep -q "\[Scenes\] library scene loaded" "$work/log2" || { cat "$work/log2"; echo "a warm boot did not reach the library"; exit 1; }
    ;;
  stalled_server)
    # Both servers accept connections and never answer: boot must open the library at once,
    # with the stored catalogue, however long the requests would wait.
    exec 3< <(exec python3 -u -c 'import socket, time
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(64)
print(s.getsockname()[1])
time.sleep(300)')
    server=$!
    trap 'kill "$server" 2>/dev/null; rm -rf "$work"' EXIT
    read -r port <&3 || { echo "the stalled server did not start"; exit 1; }
    assets=$(dirname "$exe")/assets
    mkdir "$work/assets"
    for f in "$assets"/*; do [ "$(basename "$f")" = settings.json ] || ln -s "$f" "$work/assets/"; done
    sed -E "s#\"file://[^\"]*/content/#\"http://127.0.0.1:$port/#" "$assets/settings.json" >"$work/assets/settings.json"
    grep -q "127.0.0.1:$port/config" "$work/assets/settings.json" || { echo "the settings do not name the stalled server"; exit 1; }
    start=$(date +%s%N)
    "$exe" --headless --frames 120 --data-dir "$work/data" --assets-dir "$work/assets" 2>"$work/log" || { cat "$work/log"; exit 1; }
    elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
    grep -q "\[Scenes\] library scene loaded" "$work/log" || { cat "$work/log"; echo "a stalled server kept boot from the library"; exit 1; }
    grep -q "127.0.0.1:$port/.* failed" "$work/log" && { cat "$work/log"; echo "the server answered or refused instead of stalling"; exit 1; }
    [ "$elapsed_ms" -lt 5000 ] || { echo "the library took $elapsed_ms ms of wall time with a stalled server"; exit 1; }
    echo "library reached in $elapsed_ms ms of wall time with a stalled server"
    ;;
  offscreen)
    env "${window_env[@]}" SDL_VIDEODRIVER=offscreen "$exe" --frames 30 --data-dir "$work/data" --log-level warning || exit 1
    ;;
  xvfb)
    command -v xvfb-run >/dev/null || { echo "SKIPPED: xvfb-run is not installed"; exit 77; }
    env "${window_env[@]}" xvfb-run -a -s "-screen 0 1280x1024x24" "$exe" --frames 30 --data-dir "$work/data" --log-level warning || exit 1
    ;;
  signals)
    # A headless run stops on SIGTERM as a closed window does: the picture's leaving save
    # runs and the status is 0. While it runs, a second start on its data directory refuses.
    "$exe" --headless --data-dir "$work/data" --level an01 2>"$work/log" &
    app=$!
    trap 'kill -9 "$app" 2>/dev/null; rm -rf "$work"' EXIT
    for _ in $(seq 200); do grep -q "\[DrawCtrl\] opened an01" "$work/log" && break; sleep 0.1; done
    grep -q "\[DrawCtrl\] opened an01" "$work/log" || { cat "$work/log"; echo "an01 did not open"; exit 1; }
    "$exe" --headless --frames 5 --data-dir "$work/data" 2>"$work/second"
    [ $? -eq 1 ] && grep -q "already running on" "$work/second" || { cat "$work/second"; echo "a second app on one data dir must refuse"; exit 1; }
    kill -0 "$app" 2>/dev/null || { cat "$work/log"; echo "the first app stopped when the second started"; exit 1; }
    kill -TERM "$app"
    for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$app" 2>/dev/null && { echo "SIGTERM did not stop a headless run within 5 s"; exit 1; }
    wait "$app"
    status=$?
    [ "$status" -eq 0 ] || { cat "$work/log"; echo "SIGTERM ended the run with status $status"; exit 1; }
    grep -q "\[AppHost\] stopped after" "$work/log" || { cat "$work/log"; echo "the run did not end through its quit"; exit 1; }
    # The lock went with the process: the folder opens again.
    "$exe" --headless --frames 5 --data-dir "$work/data" 2>"$work/third" || { cat "$work/third"; echo "the data dir stayed locked"; exit 1; }
    ;;
  timelapse)
    # A finished picture's time-lapse from the command line; an unfinished one gives none.
    "$exe" --headless --data-dir "$work/data" --level an01 --autopaint --frames 20000 2>"$work/log" || { cat "$work/log"; exit 1; }
    grep -q "picture an01 finished" "$work/log" || { cat "$work/log"; echo "autopaint did not finish an01"; exit 1; }
    "$exe" --data-dir "$work/data" --level an01 --timelapse "$work/an01.webp" 2>"$work/log2" || { cat "$work/log2"; exit 1; }
    [ "$(head -c 4 "$work/an01.webp")" = RIFF ] && [ "$(head -c 16 "$work/an01.webp" | tail -c 8)" = WEBPVP8X ] &&
      grep -qa ANIM "$work/an01.webp" || { echo "the time-lapse is not an animated WebP"; exit 1; }
    "$exe" --data-dir "$work/data" --level pl01 --timelapse "$work/pl01.webp" 2>"$work/log3"
    [ $? -eq 1 ] && [ ! -e "$work/pl01.webp" ] && grep -q "pl01 is not finished" "$work/log3" ||
      { cat "$work/log3"; echo "an unfinished picture must give no video and say why"; exit 1; }
    ;;
  cli)
    "$exe" --help | grep -q -- "--data-dir" || { echo "--help does not list the options"; exit 1; }
    "$exe" --no-such-option >/dev/null 2>&1
    [ $? -eq 2 ] || { echo "an unknown option must exit with status 2"; exit 1; }
    "$exe" --headless --frames 5 --assets-dir "$work/none" >/dev/null 2>"$work/err"
    [ $? -ne 0 ] && grep -q "settings.json" "$work/err" || { echo "missing settings must fail naming the file"; exit 1; }
    # A data directory that cannot be created: logged, and the app still runs.
    touch "$work/file"
    "$exe" --headless --frames 5 --data-dir "$work/file/sub" 2>"$work/err2" || { echo "an unusable data dir must not stop the app"; exit 1; }
    grep -q "cannot use the data directory" "$work/err2" || { echo "an unusable data dir must be reported"; exit 1; }
    ;;
esac
exit 0
