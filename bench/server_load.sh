#!/usr/bin/env bash
# The server under keep-alive load on this machine, beside its references measured in the same run:
# the HTTP library's hello-world (for the configuration endpoint) and pgbench inserting the same
# rows (for orders on PostgreSQL). Starts a throwaway PostgreSQL cluster of its own.
#
#   bench/server_load.sh [BUILD_DIR] [SECONDS] [CLIENT_COUNTS...]
#   default: build/rel 5 8 64 256 (a Release build with the benchmarks: see README.md)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD="${1:-build/rel}"
SECS="${2:-5}"
shift $(( $# > 2 ? 2 : $# ))
COUNTS=("$@")
[ ${#COUNTS[@]} -gt 0 ] || COUNTS=(8 64 256)
SERVER="$BUILD/tools/server/tilewright-server"
LOAD="$BUILD/bench/tilewright-load"
HELLO="$BUILD/bench/tilewright-hello"
for b in "$SERVER" "$LOAD" "$HELLO"; do
  [ -x "$b" ] || { echo "missing $b: cmake --build $BUILD --target tilewright-server tilewright-load tilewright-hello" >&2; exit 1; }
done

WORK="$(mktemp -d "$PWD/build/tw-load-XXXXXX")"  # on disk, as a server's would be
PG_BIN="$(pg_config --bindir)"
PG_PORT=$(( 20000 + RANDOM % 20000 ))
AS_PG=()
[ "$(id -u)" -eq 0 ] && { chown postgres "$WORK"; AS_PG=(runuser -u postgres --); }
PIDS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  "${AS_PG[@]}" "$PG_BIN/pg_ctl" -D "$WORK/pg" -m fast -w stop >/dev/null 2>&1 || true
  rm -rf "$WORK"
}
trap cleanup EXIT

echo "== PostgreSQL cluster in $WORK/pg, port $PG_PORT"
"${AS_PG[@]}" "$PG_BIN/initdb" -D "$WORK/pg" -A trust -U tw >/dev/null
"${AS_PG[@]}" "$PG_BIN/pg_ctl" -D "$WORK/pg" -l "$WORK/pg.log" -w start \
  -o "-k $WORK -p $PG_PORT -c listen_addresses='' -c max_connections=600" >/dev/null
PSQL=("${AS_PG[@]}" psql -q -h "$WORK" -p "$PG_PORT" -U tw)
"${PSQL[@]}" -d postgres -c "CREATE DATABASE orders" -c "CREATE DATABASE reference"
"${PSQL[@]}" -d reference -c "CREATE TABLE orders (transaction_id TEXT PRIMARY KEY, platform TEXT NOT NULL,
  product_id TEXT NOT NULL, device_id TEXT NOT NULL, purchase_time BIGINT NOT NULL, accepted_at BIGINT NOT NULL)"
cat > "$WORK/insert.sql" <<'SQL'
\set n random(1, 9000000000000000000)
INSERT INTO orders (transaction_id, platform, product_id, device_id, purchase_time, accepted_at)
  VALUES ('pgbench-' || :n, 'android', 'com.example.tilewright.vipweek', 'LOAD' || :client_id, 1700000000,
          extract(epoch from now())::bigint) ON CONFLICT (transaction_id) DO NOTHING;
SQL
chmod a+r "$WORK/insert.sql"
echo "load-key" > "$WORK/key"
PG_URL="postgresql://tw@:$PG_PORT/orders?host=$WORK"

# Starts a server binary with its arguments, waits for its "listening on" line, sets PORT.
start() {
  local out="$WORK/out.$RANDOM"
  "$@" > "$out" 2> "$WORK/server.err" &
  PIDS+=($!)
  for _ in $(seq 1 500); do
    PORT=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$out" | head -1)
    [ -n "$PORT" ] && return 0
    sleep 0.02
  done
  echo "server did not start: $(cat "$WORK/server.err")" >&2
  exit 1
}
stop() {
  kill "${PIDS[-1]}" && wait "${PIDS[-1]}" 2>/dev/null || true
  unset 'PIDS[-1]'
}

# The server as an operator would run it for many clients on one address (the load client).
SERVE=("$SERVER" --port 0 --store-key-file "$WORK/key" --max-connections-per-address 100000 ${SERVER_FLAGS:-})

for n in "${COUNTS[@]}"; do
  echo "== $n keep-alive clients, ${SECS}s each"
  start "$HELLO"
  "$LOAD" --port "$PORT" --clients "$n" --seconds "$SECS" --route hello --label hello-world
  stop
  start "${SERVE[@]}" --db "$WORK/orders.db"
  "$LOAD" --port "$PORT" --clients "$n" --seconds "$SECS" --route configs --label configs
  "$LOAD" --port "$PORT" --clients "$n" --seconds "$SECS" --route orders --key-file "$WORK/key" --label orders-sqlite
  stop
  start "${SERVE[@]}" --db "$PG_URL"
  "$LOAD" --port "$PORT" --clients "$n" --seconds "$SECS" --route orders --key-file "$WORK/key" --label orders-postgres
  stop
  jobs=$(( n < 15 ? n : 15 ))
  "${AS_PG[@]}" pgbench -n -h "$WORK" -p "$PG_PORT" -U tw -c "$n" -j "$jobs" -T "$SECS" -f "$WORK/insert.sql" reference \
    2>/dev/null | awk -v n="$n" '/^tps/ {printf "%-18s clients %4d  %9.0f/s\n", "pgbench-inserts", n, $3}
                                  /latency average/ {print "                   " $0}'
done
