#!/usr/bin/env bash
# Load test of the content server: nginx with deploy/nginx's configuration serves the content
# tree a build wrote, on 127.0.0.1 only, and wrk replays what players ask of it.
#
#   scripts/serve-load.sh [--preset P] [--seconds S] [--connections C] [--threads T] [--workers W]
#
# First the real app boots once, headless, against that server: the requests it makes
# (configuration, catalogue checks, Home's thumbnails) are the boot that is replayed. Then,
# each for S seconds (and at most a fixed number of answers per wrk thread):
#   first boot       that boot as it went: nothing cached, every file whole
#   next-day boot    the configuration requests alone (thumbnails are cached by then),
#                    asked for whole, and then conditionally as the app asks (a 304 each)
#   packages         every package of the tree in turn, as picture downloads
# and prints, per scenario, passes a second (boots or packages), the median and 99th
# percentile latency of one request, and the bytes a pass costs on the wire. Any answer
# other than 200 or 304, or a transport error, fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

preset=test seconds=8 connections=64 threads=2 workers=2
max_requests=500000 # answers per wrk thread, whatever the time left
while [ $# -gt 0 ]; do
  case "$1" in
    --preset) preset=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --connections) connections=$2; shift 2 ;;
    --threads) threads=$2; shift 2 ;;
    --workers) workers=$2; shift 2 ;;
    *) echo "usage: $0 [--preset P] [--seconds S] [--connections C] [--threads T] [--workers W]" >&2; exit 2 ;;
  esac
done

nginx=""
for candidate in /usr/sbin/nginx /usr/local/sbin/nginx; do
  [ -x "$candidate" ] && nginx=$candidate && break
done
for tool in wrk python3; do
  command -v "$tool" > /dev/null || { echo "[serve-load] $tool is missing: run scripts/install-deps.sh" >&2; exit 1; }
done
[ -n "$nginx" ] || { echo "[serve-load] nginx is missing: run scripts/install-deps.sh" >&2; exit 1; }
build=$repo/build/$preset
content=$build/content
if [ ! -x "$build/brimora" ] || [ ! -f "$content/config-plain/gc/gc.dat.gz" ]; then
  echo "[serve-load] no content tree in $build: cmake --preset $preset && cmake --build --preset $preset" >&2
  exit 1
fi

work=$(mktemp -d)
nginx_pid=""
cleanup() {
  if [ -n "$nginx_pid" ]; then
    kill "$nginx_pid" 2> /dev/null || true
    wait "$nginx_pid" 2> /dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
base=http://127.0.0.1:$port

# The deployment's own server block, moved to loopback, this tree and this checkout.
mkdir -p "$work/nginx/tmp"
server=$(sed -e "s|listen 80;|listen 127.0.0.1:$port;|" -e '/listen \[::\]:80;/d' \
             -e "s|root /srv/brimora/content;|root $content;|" \
             -e "s|include /etc/nginx/snippets/brimora-content.conf;|include $repo/deploy/nginx/brimora-content.conf;|" \
             deploy/nginx/brimora.conf)
{
  echo "daemon off;"
  echo "worker_processes $workers;"
  # As root the workers would run as nobody, who may not read a build tree in a home folder.
  [ "$(id -u)" -eq 0 ] && echo "user root;"
  echo "pid $work/nginx/nginx.pid;"
  echo "error_log $work/nginx/error.log warn;"
  echo "events { worker_connections 4096; }"
  echo "http {"
  echo "  log_format replay '\$request_uri';"
  echo "  access_log $work/nginx/access.log replay;"
  for temp in client_body proxy fastcgi uwsgi scgi; do echo "  ${temp}_temp_path $work/nginx/tmp/$temp;"; done
  echo "$server"
  echo "}"
} > "$work/nginx/nginx.conf"
budget=$((4 * seconds + 300))
timeout "$budget" "$nginx" -p "$work/nginx/" -c "$work/nginx/nginx.conf" -e "$work/nginx/error.log" &
nginx_pid=$!

fetch() { # URL [header value]...: prints "status etag" of one GET
  python3 - "$@" << 'PY'
import sys, urllib.request, urllib.error
request = urllib.request.Request(sys.argv[1])
for i in range(2, len(sys.argv) - 1, 2):
    request.add_header(sys.argv[i], sys.argv[i + 1])
try:
    with urllib.request.urlopen(request, timeout=5) as answer:
        print(answer.status, answer.headers.get("ETag", "-"))
except urllib.error.HTTPError as e:
    print(e.code, e.headers.get("ETag", "-"))
except OSError:
    print(0, "-")
PY
}
for _ in $(seq 50); do
  [ "$(fetch "$base/config/gc/gc.dat" | cut -d' ' -f1)" = 200 ] && break
  sleep 0.2
done
[ "$(fetch "$base/config/gc/gc.dat" | cut -d' ' -f1)" = 200 ] || { echo "[serve-load] nginx does not answer:" >&2; cat "$work/nginx/error.log" >&2; exit 1; }
: > "$work/nginx/access.log"

# One real boot of the app, with settings pointing at this server.
mkdir -p "$work/assets"
for entry in "$build"/assets/*; do
  [ "$(basename "$entry")" = settings.json ] || ln -s "$entry" "$work/assets/"
done
python3 - "$build/assets/settings.json" "$work/assets/settings.json" "$base" << 'PY'
import json, sys
settings = json.load(open(sys.argv[1]))
settings["PDFUrl"] = sys.argv[3] + "/levels/"
settings["CfgUrl"] = sys.argv[3] + "/config"
json.dump(settings, open(sys.argv[2], "w"), indent=2)
PY
SDL_AUDIODRIVER=dummy timeout 300 "$build/brimora" --headless --log-level error --frames 3000 \
  --data-dir "$work/data" --assets-dir "$work/assets" > "$work/app.log" 2>&1 ||
  { echo "[serve-load] the app's boot failed:" >&2; cat "$work/app.log" >&2; exit 1; }

# The request lists: one a line, the path and the headers the app sends with it.
data_headers=$'\tAccept-Encoding: gzip\tUser-Agent: gzip'
while read -r path; do
  case "$path" in
    /config/*.dat) echo "$path$data_headers" ;;
    *) echo "$path" ;;
  esac
done < "$work/nginx/access.log" > "$work/first-boot.list"
[ -s "$work/first-boot.list" ] || { echo "[serve-load] the app asked for nothing" >&2; exit 1; }
grep '^/config/' "$work/first-boot.list" > "$work/next-day.list" || true
while IFS=$'\t' read -r path rest; do
  line=$path${rest:+$'\t'$rest}
  case "$path" in
    /config/*.dat)
      etag=$(fetch "$base$path" Accept-Encoding gzip | cut -d' ' -f2-)
      [ "$etag" != "-" ] && line="$line"$'\t'"If-None-Match: $etag" ;;
  esac
  echo "$line"
done < "$work/next-day.list" > "$work/next-day-revalidated.list"
(cd "$content" && find levels -name '*.pdf' | sort | sed 's|^|/|') > "$work/packages.list"

echo "[serve-load] nginx $("$nginx" -v 2>&1 | sed 's/.*\///'), $workers workers; wrk $threads threads, $connections connections, ${seconds} s a scenario; 127.0.0.1:$port"
echo "[serve-load] a boot is $(wc -l < "$work/first-boot.list") requests: $(cut -f1 "$work/first-boot.list" | sed 's|/[^/]*$||' | sort | uniq -c | awk '{printf "%s%d under %s", sep, $1, $2; sep=", "}')"
printf '%-30s %8s %9s %9s %8s %8s %11s %8s %8s\n' scenario "req/pass" "passes/s" "req/s" "p50 ms" "p99 ms" "bytes/pass" "200s" "304s"
failed=0
scenario() { # NAME LIST
  local name=$1 list=$2 out
  out=$(LOAD_LIST=$list LOAD_MAX_REQUESTS=$max_requests timeout $((seconds + 30)) \
        wrk -t "$threads" -c "$connections" -d "${seconds}s" --timeout 5s -s scripts/serve-load.lua "$base/") ||
    { echo "[serve-load] wrk failed on $name: $out" >&2; failed=1; return; }
  local result
  result=$(grep '^RESULT ' <<< "$out") || { echo "[serve-load] no result from wrk on $name: $out" >&2; failed=1; return; }
  python3 - "$name" "$(wc -l < "$list")" "$result" << 'PY'
import sys
name, per, fields = sys.argv[1], int(sys.argv[2]), dict(f.split("=") for f in sys.argv[3].split()[1:])
requests, seconds, bytes_ = int(fields["requests"]), float(fields["seconds"]), int(fields["bytes"])
passes = requests / per
print("%-30s %8d %9.1f %9.0f %8.2f %8.2f %11.0f %8s %8s" % (name, per, passes / seconds, requests / seconds,
      float(fields["p50_ms"]), float(fields["p99_ms"]), bytes_ / passes if passes else 0, fields["s200"], fields["s304"]))
PY
  local other errors
  other=$(sed 's/.* other=\([0-9]*\).*/\1/' <<< "$result")
  errors=$(sed 's/.* errors=\([0-9]*\).*/\1/' <<< "$result")
  if [ "$other" != 0 ] || [ "$errors" != 0 ]; then
    echo "[serve-load] $name: $other answers neither 200 nor 304, $errors transport errors" >&2
    failed=1
  fi
}
scenario "first boot, nothing cached" "$work/first-boot.list"
scenario "next-day boot, whole files" "$work/next-day.list"
scenario "next-day boot, revalidated" "$work/next-day-revalidated.list"
scenario "packages" "$work/packages.list"
if grep -q '\[\(error\|crit\|alert\|emerg\)\]' "$work/nginx/error.log"; then
  echo "[serve-load] nginx logged errors:" >&2
  grep '\[\(error\|crit\|alert\|emerg\)\]' "$work/nginx/error.log" | head -5 >&2
  failed=1
fi
exit "$failed"
