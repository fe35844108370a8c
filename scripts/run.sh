#!/usr/bin/env bash
# Installs what is missing, builds, and starts the bundled test server on a
# free port with the client connected to it; the server's HTTP port offers the
# demo update, which About > Check for Update finds. The client keeps its
# settings in a throw-away folder for this run, so the server you normally use
# stays stored; the demo updater records its arguments there and starts the
# client again. Arguments go to the client after the server's address.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
bin="${QOR_BUILD_DIR:-$root/build}/bin"

run_dir="$(mktemp -d)"
server_pid=
cleanup() {
    [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null || true
    rm -rf "$run_dir"
}
trap cleanup EXIT

"$bin/qor-testserver" --port 0 --http-port 0 >"$run_dir/server.log" 2>&1 &
server_pid=$!
port=
for _ in $(seq 100); do
    port="$(sed -n 's/^Listening on 127\.0\.0\.1:\([0-9]*\);.*/\1/p' "$run_dir/server.log")"
    [[ -n "$port" ]] && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
done
if [[ -z "$port" ]]; then
    echo "run.sh: the test server did not start:" >&2
    cat "$run_dir/server.log" >&2
    exit 1
fi
http_port=
for _ in $(seq 100); do
    http_port="$(sed -n 's/^HTTP on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$run_dir/server.log")"
    [[ -n "$http_port" ]] && break
    sleep 0.1
done
echo "Test server on 127.0.0.1:$port (students and passwords: $bin/qor-testserver --help)"
echo "Update server on http://127.0.0.1:$http_port"

export XDG_CONFIG_HOME="$run_dir/config" QOR_RUN_DIR="$run_dir" QOR_UPDATE_URL="http://127.0.0.1:$http_port"
"$bin/qor-client" "127.0.0.1:$port" "$@"
# After an update the updater's process becomes the restarted client: the
# server and the folder stay until it ends too.
if [[ -f "$run_dir/updater.pid" ]]; then
    echo "The demo updater was started with: $(tr '\n' ' ' <"$run_dir/updater-arguments.txt")"
    updater_pid="$(cat "$run_dir/updater.pid")"
    while kill -0 "$updater_pid" 2>/dev/null; do sleep 0.5; done
fi
