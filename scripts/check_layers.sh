#!/usr/bin/env bash
# The include rules of the layers: each folder includes only the folders below it.
#   platform <- core/rules <- player, services <- screens (core, progression, modes, shell) <- app
# Prints every include that breaks them and exits 1; exits 0 when there is none.
set -euo pipefail
cd "$(dirname "$0")/../src"
bad=0
check() {  # folder, allowed include prefixes (regex)
  local dir=$1 allowed=$2
  [ -d "$dir" ] || return 0
  while IFS= read -r line; do
    echo "layer: $line"
    bad=1
  done < <(grep -rnE '^\s*#\s*include\s+"' "$dir" --include='*.h' --include='*.cpp' |
           grep -vE "#\s*include\s+\"($allowed)" || true)
}
check platform 'platform/'
check core/rules 'platform/|core/rules/'
check player 'platform/|core/rules/|player/|services/'
check services 'platform/|core/rules/|player/|services/'
for screens in core progression modes shell; do
  check "$screens" 'platform/|core/|progression/|modes/|player/|services/|shell/'
done
exit $bad
