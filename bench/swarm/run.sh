#!/usr/bin/env bash
# The swarm run against a release server: lays out a server folder in a temporary directory with the
# freeroam example and a generated map, starts the server, runs the swarm and asks the server for
# `perf` every 10 seconds of the measured run. Prints the swarm's report and every perf report.
#
#   bench/swarm/run.sh [BUILD_DIR]      (default build-release)
#   environment: PLAYERS (127), SWARM_SECONDS (60), AREA (2000), ELEMENTS (16384), PORT (22100),
#   RT=1 runs server and swarm at a real-time priority (root only) so that other work on a shared
#   machine does not stretch their passes; PROFILE=1 adds a flat profile of the server (perf).
# ELEMENTS counts the whole world, which holds at most 16,384 network objects: the map gets what the
# players and the freeroam example's six elements leave.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-release}
prio=()
[ -n "${RT:-}" ] && prio=(chrt -f 10)
players=${PLAYERS:-127} seconds=${SWARM_SECONDS:-60} area=${AREA:-2000}
elements=${ELEMENTS:-16384} port=${PORT:-22100}
work=$(mktemp -d /tmp/kestro-swarm.XXXXXX)
# CPU seconds (user + system) a process has used so far.
cpu_seconds() { awk -v hz="$(getconf CLK_TCK)" '{ printf "%.2f", ($14 + $15) / hz }' "/proc/$1/stat"; }
cleanup() {
    [ -n "${server_pid:-}" ] && kill "$server_pid" 2>/dev/null || true
    exec 3>&- 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

cp -r "$build/server/." "$work/"
rm -rf "$work/resources" && mkdir -p "$work/resources"
cp -r "$root/resources/freeroam" "$work/resources/"
python3 "$root/bench/swarm/make-map.py" "$work/resources/swarmmap" --elements $((elements - players - 6)) --side "$area"
cat > "$work/server.xml" <<XML
<server>
	<port>$port</port><httpport>$((port + 1))</httpport><maxplayers>$players</maxplayers>
	<syncinterval>30</syncinterval><streaminterval>1000</streaminterval>
	<resources><resource src="swarmmap"/><resource src="freeroam"/></resources>
</server>
XML

mkfifo "$work/console"
(cd "$work" && exec "${prio[@]}" ./kestro-server <"$work/console" >"$work/server.out" 2>&1) &
server_pid=$!
exec 3>"$work/console"
until grep -q "Server is now listening" "$work/server.out"; do
    kill -0 "$server_pid" 2>/dev/null || { cat "$work/server.out"; exit 1; }
    sleep 0.2
done

"${prio[@]}" "$build/kestro-client" swarm -port "$port" -players "$players" -seconds "$seconds" -area "$area" \
    >"$work/swarm.out" 2>&1 &
client_pid=$!
until grep -qs "swarm joined" "$work/swarm.out" || ! kill -0 "$client_pid" 2>/dev/null; do sleep 0.2; done
echo "load at the start: $(uptime)"
server_cpu_start=$(cpu_seconds "$server_pid") client_cpu_start=$(cpu_seconds "$client_pid") wall_start=$(date +%s.%N)
if [ -n "${PROFILE:-}" ]; then
    perf record -g -o "$work/perf.data" -p "$server_pid" -- sleep "$seconds" >/dev/null 2>&1 &
    perf_pid=$!
fi
while kill -0 "$client_pid" 2>/dev/null; do
    for _ in $(seq 50); do kill -0 "$client_pid" 2>/dev/null && sleep 0.2; done
    kill -0 "$client_pid" 2>/dev/null && echo perf >&3
    kill -0 "$client_pid" 2>/dev/null && server_cpu_end=$(cpu_seconds "$server_pid") &&
        client_cpu_end=$(cpu_seconds "$client_pid") && wall_end=$(date +%s.%N)
done
status=0
wait "$client_pid" || status=$?
echo "load at the end: $(uptime)"
awk -v s="$server_cpu_end" -v s0="$server_cpu_start" -v c="$client_cpu_end" -v c0="$client_cpu_start" \
    -v w="$wall_end" -v w0="$wall_start" 'BEGIN {
    printf "CPU during the measured run (%.0f s): server %.1f s (%.0f%% of one core), swarm %.1f s (%.0f%%)\n",
        w - w0, s - s0, 100 * (s - s0) / (w - w0), c - c0, 100 * (c - c0) / (w - w0) }'
if [ -n "${PROFILE:-}" ]; then
    wait "$perf_pid" || true
    perf report -i "$work/perf.data" --no-children --stdio -g none --sort dso,symbol --percent-limit 0.7 2>/dev/null |
        grep -v "^#\|^$" | cut -c1-140 | head -40
fi
echo quit >&3
wait "$server_pid" || true
server_pid=
echo "--- swarm"
cat "$work/swarm.out"
echo "--- server"
grep -v "CONNECT: \|joined the game\|left the game\|Cannot randomise car colour" "$work/server.out" || true
exit $status
