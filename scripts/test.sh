#!/usr/bin/env bash
# Set-up, build with AddressSanitizer and UndefinedBehaviorSanitizer, and run the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/check_layers.sh
scripts/check_format.sh
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTW_SANITIZE=ON -DTW_BUILD_BENCH=OFF >/dev/null
cmake --build build/test
# A throwaway PostgreSQL cluster on a Unix socket for the order store's tests, stopped on any exit.
# The server refuses to run as root, so it runs as the postgres user.
PG_BIN="$(pg_config --bindir)"
PG_DIR="$(mktemp -d /tmp/tw-pg-XXXXXX)"
PG_PORT=$(( 20000 + RANDOM % 20000 ))
AS_PG=()
[ "$(id -u)" -eq 0 ] && { chown postgres "$PG_DIR"; AS_PG=(runuser -u postgres --); }
stop_pg() {
  "${AS_PG[@]}" "$PG_BIN/pg_ctl" -D "$PG_DIR/db" -m fast -w stop >/dev/null 2>&1 || true
  rm -rf "$PG_DIR"
}
trap stop_pg EXIT
"${AS_PG[@]}" "$PG_BIN/initdb" -D "$PG_DIR/db" -A trust -U tw >/dev/null
"${AS_PG[@]}" "$PG_BIN/pg_ctl" -D "$PG_DIR/db" -o "-k $PG_DIR -p $PG_PORT -c listen_addresses=''" \
  -l "$PG_DIR/log" -w start >/dev/null
export TW_TEST_POSTGRES_URL="postgresql://tw@:$PG_PORT/postgres?host=$PG_DIR"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/test --output-on-failure -j "$(nproc)" --timeout 600
