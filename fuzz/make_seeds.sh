#!/usr/bin/env bash
# Writes the seed corpora under fuzz/corpus/<target>/ from the shipped data and from files the game
# itself writes: it starts the stand-in configuration server with a configuration that has products
# and a VIP offer, lets the game play a new player's first levels, and keeps the player record, the
# stars record, the stored configuration and the server's replies. Needs the test build
# (scripts/test.sh, or cmake --build build/test); run it again after a record changes shape.
set -euo pipefail
cd "$(dirname "$0")/.."
B=${BUILD_DIR:-build/test}
C=fuzz/corpus
# The other seeds (the sandboxes' settings and ledger, the attire record, the stored chest, the
# server's forms and tokens) are written by hand and kept as they are.
for t in player_record map_stars config_record config_reply level_table layout template task_record \
  battle_pass_record leaderboard_record purchase_record store_settings app_settings task_table \
  notification_table server_configs battle_tables; do mkdir -p "$C/$t"; done

W=$(mktemp -d)
SERVER_PID=
trap '[ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null; rm -rf "$W"' EXIT

# The first launch (no attribution yet) gets products and a VIP offer; the server reads its file on
# every request, so the later launch gets the plain configuration written over it below.
cat >"$W/configs.json" <<'JSON'
{
  "default": {"version": 1, "ms": "sh", "game": {"interstitial_ad_interval": 180}},
  "configs": [
    {"media": "", "status": "",
     "data": {"version": 1, "ms": "first_run",
              "game": {"interstitial_ad_interval": 120, "level_success_type": 2, "game_buffer_type": 1,
                       "show_banner_ad": true, "game_preget_grid": true},
              "iap_diamonds": [
                {"productID": "coins_small", "productType": 0, "price": 0.99, "value": 100,
                 "recallCount": 1, "tipCount": 1, "exchangeCount": 1},
                {"productID": "no_ads", "productType": 1, "price": 4.99, "value": 0,
                 "recallCount": 0, "tipCount": 0, "exchangeCount": 0}],
              "vip_config": {"vip_product": {"id": "vip_week", "price": 2.99}, "fv": false, "xs_price": true}}},
    {"status": "Organic", "data": {"ms": "organic", "vip_config": {"vip_product": null}}}
  ]
}
JSON
"$B/tools/server/tilewright-server" --port 0 --configs "$W/configs.json" >"$W/server.log" 2>&1 &
SERVER_PID=$!
for _ in $(seq 50); do grep -q listening "$W/server.log" && break; sleep 0.1; done
PORT=$(grep -o 'listening on 127.0.0.1:[0-9]*' "$W/server.log" | cut -d: -f2)
URL="http://127.0.0.1:$PORT"

# Replies as the server sends them, for each attribution the game may report.
curl -s "$URL/configs?media=&status=" >"$C/config_reply/first_run.json"
curl -s "$URL/configs?media=x&status=Organic" >"$C/config_reply/organic.json"
curl -s "$URL/configs?media=x&status=Non-organic" >"$C/config_reply/default.json"
printf '{"code":0,"data":{"game":{"level_success_type":"1"}}}' >"$C/config_reply/string_member.json"

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
# A new player right after the first launch, then one who played a while.
"$B/tilewright" --headless --fast --seconds 3 --data-dir "$W/new" --api-url "$URL" >/dev/null 2>&1
echo '{"default": {"version": 1, "ms": "sh", "vip_config": {"vip_product": null}}}' >"$W/configs.json"
"$B/tilewright" --headless --fast --autoplay --seconds 200 --data-dir "$W/played" --api-url "$URL" >/dev/null 2>&1
# The same on a table of the first map only: a short stars record.
mkdir -p "$W/small"
for f in Levels lang ui app_settings.json; do ln -s "$PWD/data/$f" "$W/small/$f"; done
python3 -c 'import json; json.dump(json.load(open("data/Level.json"))[:10], open("'"$W"'/small/Level.json", "w"))'
TILEWRIGHT_DATA="$W/small" "$B/tilewright" --headless --fast --autoplay --seconds 60 --data-dir "$W/short" \
  --api-url "$URL" >/dev/null 2>&1
# A player who reached the battles: the day's tasks, the season's pass and leaderboard, and the
# purchase journal (the level chests are paid through it).
"$B/tilewright" --headless --fast --autoplay --start-level 30 --seed 5 --seconds 900 --data-dir "$W/battles" \
  --api-url "$URL" >/dev/null 2>&1
cp "$W/battles/TaskCache.dat" "$C/task_record/played.dat"
cp "$W/new/TaskCache.dat" "$C/task_record/new_player.dat"
cp "$W/battles/BattlePassCache.dat" "$C/battle_pass_record/played.dat"
cp "$W/new/BattlePassCache.dat" "$C/battle_pass_record/new_player.dat"
cp "$W/battles/LeaderboardCache.dat" "$C/leaderboard_record/played.dat"
cp "$W/battles/PurchaseCache.dat" "$C/purchase_record/played.dat"
cp "$W/short/MapCache.dat" "$C/map_stars/first_map.dat"
cp "$W/new/userInfo.dat" "$C/player_record/new_player.dat"
cp "$W/played/userInfo.dat" "$C/player_record/played.dat"
cp "$W/played/MapCache.dat" "$C/map_stars/played.dat"
cp "$W/new/GlobalConfig.dat" "$C/config_record/first_run.dat"
cp "$W/played/GlobalConfig.dat" "$C/config_record/played.dat"
kill "$SERVER_PID"
SERVER_PID=

# Shipped data: the level table whole and cut down, a spread of layouts, every screen template (and
# one with the shared style after a NUL, the way the template target reads a style of its own).
cp data/Level.json "$C/level_table/shipped.json"
python3 - "$C/level_table" <<'PY'
import json, sys
rows = json.load(open("data/Level.json"))
json.dump(rows[:10], open(sys.argv[1] + "/first_map.json", "w"))
json.dump(rows[:30], open(sys.argv[1] + "/two_maps.json", "w"))
PY
cp data/store_sandbox.json "$C/store_settings/shipped.json"
cp data/app_settings.json "$C/app_settings/shipped.json"
cp data/task.json "$C/task_table/shipped.json"
cp data/NotificationInfo.json "$C/notification_table/shipped.json"
cp tools/server/configs.example.json "$C/server_configs/example.json"
# The battle tables after the byte that picks each.
for i in 0 1 2; do
  name=$(echo Battlemap Aiinfo BattlePass | cut -d' ' -f$((i + 1)))
  { printf "\\$(printf %o "$i")"; cat "data/Battle/$name.json"; } >"$C/battle_tables/$name.bin"
done
for n in 1 2 3 5 10 25 50 100 165; do cp "data/Levels/$n.json" "$C/layout/level_$n.json"; done
for f in data/ui/*.json; do
  [ "$(basename "$f")" = style.json ] && continue
  cp "$f" "$C/template/$(basename "$f")"
done
{ cat data/ui/Alert.json; printf '\0'; cat data/ui/style.json; } >"$C/template/Alert_with_style.bin"
echo "seeds written under $C"
