#!/usr/bin/env bash
# Start-up of the client against a bare Qt window with a toolbar and a list
# view: milliseconds from launch until the first window with its list has been
# shown, and the resident memory once it has idled, as medians over RUNS runs
# taken in turn. Offscreen, and under a virtual X server when Xvfb is there.
# The client shows the exam list of the bundled test server, with settings in
# a throw-away folder.
# Usage: bench/startup.sh [BUILD_DIR] [RUNS] [IDLE_MS]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-${QOR_BUILD_DIR:-$root/build}}"
runs="${2:-9}"
idle_ms="${3:-1000}"
bin="$build/bin"
probe="$build/bench/libqor_startup_probe.so"

run_dir="$(mktemp -d)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$run_dir"
}
trap cleanup EXIT

"$bin/qor-testserver" --port 0 >"$run_dir/server.log" 2>&1 &
pids+=($!)
port=
for _ in $(seq 100); do
    port="$(sed -n 's/^Listening on 127\.0\.0\.1:\([0-9]*\);.*/\1/p' "$run_dir/server.log")"
    [[ -n "$port" ]] && break
    sleep 0.1
done
[[ -n "$port" ]] || { echo "startup.sh: the test server did not start" >&2; exit 1; }

# One run of the command: "<shown ms> <idle RSS KiB>".
run_once() {
    local out
    out="$(QOR_PROBE_IDLE_MS="$idle_ms" LD_PRELOAD="$probe" QOR_PROBE_T0="$EPOCHREALTIME" "$@" 2>/dev/null)"
    echo "$(sed -n 's/^shown_ms=//p' <<<"$out") $(sed -n 's/^idle_rss_kib=//p' <<<"$out")"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Runs the client and the bare window in turn and prints their medians.
compare() {
    local label="$1" client=() bare=() shared=()
    for _ in $(seq "$runs"); do
        client+=("$(XDG_CONFIG_HOME="$run_dir/config" QOR_COMMON_APPDATA="$run_dir/common" \
            run_once "$bin/qor-client" "127.0.0.1:$port")")
        bare+=("$(run_once "$bin/qor_bare_window")")
        shared+=("$(run_once "$bin/qor_bare_window" --share-opengl-contexts)")
    done
    for name in client bare shared; do
        local -n rows="$name"
        printf '%-9s %-7s shown %7s ms   idle RSS %7s KiB\n' "$label" "$name" \
            "$(printf '%s\n' "${rows[@]}" | cut -d' ' -f1 | median)" \
            "$(printf '%s\n' "${rows[@]}" | cut -d' ' -f2 | median)"
    done
}

mkdir -p "$run_dir/common"
(unset DISPLAY; QT_QPA_PLATFORM=offscreen compare offscreen)

if command -v Xvfb >/dev/null; then
    display=":$((90 + RANDOM % 100))"
    Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    pids+=($!)
    sleep 1
    QT_QPA_PLATFORM=xcb DISPLAY="$display" compare xvfb
fi
