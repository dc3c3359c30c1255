#!/usr/bin/env bash
# Checks the include graph against the layer order of DESIGN.md: a library
# folder includes only its own headers and those of the folders below it.
# Prints each offending include and exits 1; run by the test command.
set -euo pipefail
cd "$(dirname "$0")/.."

# folder: the folders it may include, lowest layer first.
declare -A below=(
  [framework/core]=""
  [framework/widgets]="framework/core"
  [resources]="framework/core"
  [access]="framework/core framework/widgets resources"
  [nettool]="framework/core framework/widgets resources"
  [keyboard/control]="framework/core framework/widgets resources"
  [evaluator/core]="framework/core"
  [data/dataset]="framework/core"
  [data/sql]="framework/core data/dataset"
  [data/cs]="framework/core data/dataset data/sql"
  [data/desktop]="framework/core data/dataset data/sql"
  [evaluator/data]="framework/core evaluator/core data/dataset data/sql data/cs data/desktop"
  [navigation]="framework/core framework/widgets resources access data/dataset data/sql data/cs data/desktop"
)
lower="framework/core framework/widgets resources access nettool keyboard/control evaluator/core data/dataset data/sql data/cs data/desktop evaluator/data navigation"
# The windows layer sees everything below it and the windows before it.
windows=(data/windows keyboard/window evaluator/windows selection launcher)
seen=""
for folder in "${windows[@]}"; do
  below[$folder]="$lower $seen"
  seen="$seen $folder"
done

# The library folder a project path belongs to, longest match first.
owner() {
  local path=$1 best="" folder
  for folder in "${!below[@]}"; do
    if [[ $path == "$folder/"* && ${#folder} -gt ${#best} ]]; then
      best=$folder
    fi
  done
  echo "$best"
}

status=0
for folder in "${!below[@]}"; do
  [ -d "$folder" ] || continue
  for file in "$folder"/*.h "$folder"/*.cpp; do
    [ -f "$file" ] || continue
    while IFS= read -r included; do
      target=$(owner "$included")
      [ -z "$target" ] && continue
      [ "$target" = "$folder" ] && continue
      if [[ " ${below[$folder]} " != *" $target "* ]]; then
        echo "$file includes $included ($folder may not include $target)"
        status=1
      fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
  done
done
exit $status
