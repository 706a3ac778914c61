#!/usr/bin/env bash
# The include rules of the floors: each folder includes only itself and the folders below it, so that
# no two folders include each other, directly or round a circle. From the bottom:
#   engine (platform and its back ends: sandbox, sdl, web) <- rules <- player records <- services <- map data
#   <- ui (pop-ups, alerts, toasts, sound, coin animations) <- board (the level screen and its
#   managers) <- progression <- modes <- home <- app
# Every include that breaks them is printed as "file:line: ..." and the script exits 1; a source
# folder missing from the order is an error too.
set -euo pipefail
cd "$(dirname "$0")/../src"
FLOORS=(
  "platform platform/sandbox platform/sdl platform/web"
  "core/rules"
  "player"
  "services"
  "progression/maps"
  "shell/ui"
  "core"
  "progression"
  "modes"
  "shell/home"
  "app"
)
declare -A RANK
for i in "${!FLOORS[@]}"; do
  for folder in ${FLOORS[$i]}; do RANK[$folder]=$i; done
done
bad=0
ranks=$(for f in "${!RANK[@]}"; do echo "$f ${RANK[$f]}"; done)
# Folders that hold sources must have a place.
while IFS= read -r dir; do
  if [ -z "${RANK[$dir]+x}" ]; then
    echo "layer: src/$dir: a folder that has no place in the order (add it to scripts/check_layers.sh)"
    bad=1
  fi
done < <(find . -type f \( -name '*.h' -o -name '*.cpp' \) -printf '%h\n' | sed 's#^\./##' | sort -u)
out=$(grep -rnE '^\s*#\s*include\s+"' . --include='*.h' --include='*.cpp' |
  awk -v ranks="$ranks" '
    BEGIN { n = split(ranks, lines, "\n"); for (i = 1; i <= n; i++) { split(lines[i], kv, " "); rank[kv[1]] = kv[2] } }
    function dir(path) { if (sub(/\/[^\/]*$/, "", path)) return path; return "." }
    {
      file = $0; sub(/^\.\//, "", file); split(file, parts, ":"); file = parts[1]; line = parts[2]
      target = $0; sub(/^[^"]*"/, "", target); sub(/".*$/, "", target)
      from = dir(file); to = dir(target)
      if (to == "." || !(from in rank)) next
      if (!(to in rank))
        printf "layer: src/%s:%s: includes \"%s\", outside the source folders\n", file, line, target
      else if (rank[to] + 0 > rank[from] + 0)
        printf "layer: src/%s:%s: %s includes \"%s\" of %s, which lies above it\n", file, line, from, target, to
    }')
if [ -n "$out" ]; then
  echo "$out"
  bad=1
fi
exit $bad
