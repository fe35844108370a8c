#!/usr/bin/env bash
# Installs what is missing, builds, and starts the bundled test server on a
# free port with the client connected to it. The client keeps its settings in
# a throw-away folder for this run, so the server you normally use stays
# stored. Arguments go to the client after the server's address.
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

"$bin/qor-testserver" --port 0 >"$run_dir/server.log" 2>&1 &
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
echo "Test server on 127.0.0.1:$port (students and passwords: $bin/qor-testserver --help)"

XDG_CONFIG_HOME="$run_dir/config" "$bin/qor-client" "127.0.0.1:$port" "$@"
