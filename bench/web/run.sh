#!/usr/bin/env bash
# The web lookup's load benchmark: lexandor-serve on a dictionary of WORDS words per language
# (about 20 characters a word, 40 % with letters beyond ASCII), driven by CONNECTIONS clients at
# once on loopback for SECONDS, side by side with the quick alternative (Python's http.server
# answering the same requests with plain SQL on the same file). Prints a Markdown table.
#
#   bench/web/run.sh [--words 1000000] [--connections 64] [--seconds 10] [--seed 1]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/../.." && pwd)
words=1000000 connections=64 seconds=10 seed=1
while [ $# -gt 0 ]; do
    case $1 in
    --words) words=$2 ;;
    --connections) connections=$2 ;;
    --seconds) seconds=$2 ;;
    --seed) seed=$2 ;;
    *) echo "usage: $0 [--words N] [--connections N] [--seconds S] [--seed N]" >&2; exit 2 ;;
    esac
    shift 2
done
cache=${TMPDIR:-/tmp}/lexandor-webbench
build=$top/build-bench

"$top/tools/ensure-packages.sh"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target lexandor_serve lexandor_webbench_prepare \
    lexandor_webload >/dev/null

work=$(mktemp -d)
server=
cleanup() {
    if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

"$build/bench/lexandor-webbench-prepare" "$words" "$cache" "$work/requests" "$seed" \
    | tee "$work/prepare"
dictionary=$(head -n 1 "$work/prepare")

# Starts a server in the background; its first line names its address. Sets $server and $port.
start() {
    "$@" >"$work/out" 2>"$work/err" &
    server=$!
    for _ in $(seq 600); do
        port=$(grep -o '127\.0\.0\.1:[0-9]*' "$work/out" | head -n 1 | cut -d: -f2 || true)
        [ -n "$port" ] && return 0
        kill -0 "$server" 2>/dev/null || { cat "$work/err" >&2; exit 1; }
        sleep 0.1
    done
    echo "the server did not start" >&2
    exit 1
}
stop() {
    kill "$server"
    wait "$server" 2>/dev/null || true
    server=
}
load() {
    "$build/bench/lexandor-webload" --port "$port" --connections "$connections" \
        --seconds "$seconds" "$work/requests${1:-}"
}
field() { sed -E "s/.*\"$2\": ([0-9.]+).*/\1/" <<<"$1"; }

start "$build/web/lexandor-serve" --port 0 "$dictionary"
serve=$(load)
serveCompound=$(load .compound)
stop
start /usr/bin/python3 "$here/reference.py" "$dictionary" 0
reference=$(load)
referenceCompound=$(load .compound)
stop

echo
echo "$(date -u +%Y-%m-%dT%H:%M:%SZ), $(nproc) hardware threads, $connections connections, ${seconds} s"
echo
ratio() {
    awk -v a="$(field "$1" rps)" -v b="$(field "$2" rps)" \
        'BEGIN { if (b > 0) printf "×%.0f", a / b; else print "–" }'
}
row() {
    echo "| $1 | $2 | $(field "$3" rps) | $4 | $(field "$3" p50_ms) | $(field "$3" p99_ms) |" \
        "$(field "$3" max_ms) | $(field "$3" requests) | $(field "$3" errors) |"
}
echo "| requests | server | requests/s | × reference | p50 ms | p99 ms | max ms | answered | errors |"
echo "|---|---|---|---|---|---|---|---|---|"
row Term lexandor-serve "$serve" "$(ratio "$serve" "$reference")"
row Term reference "$reference" ""
row Compound lexandor-serve "$serveCompound" "$(ratio "$serveCompound" "$referenceCompound")"
row Compound reference "$referenceCompound" ""
echo
echo "Targets (Term and Compound, the typing the page sends): ≥ 20× the reference's requests" \
    "per second, p99 ≤ 50 ms, no error."
