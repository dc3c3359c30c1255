#!/usr/bin/env bash
# Runs each workload in the script language (through vlscript), Lua 5.4 and
# Python 3, prints the best of three wall times and the ratios to Python.
# Usage: bench/evaluator/run.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")"
vlscript=${1:-../../build}/tools/vlscript/vlscript
[ -x "$vlscript" ] || { echo "vlscript not built: $vlscript" >&2; exit 1; }
# The system's interpreter: a version-manager shim first on PATH would add
# its own start-up to every Python run.
python=$(PATH=$(getconf PATH) command -v python3) || { echo "python3 not found on the system path" >&2; exit 1; }

best_of_three() {
    local best=""
    for _ in 1 2 3; do
        local start end
        start=$(date +%s%N)
        "$@" >/dev/null
        end=$(date +%s%N)
        local ms=$(((end - start) / 1000000))
        if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
    done
    echo "$best"
}

printf '%-10s %10s %10s %10s %9s %9s\n' workload script_ms lua_ms python_ms vs_python vs_lua
for w in counting fibonacci text records lists sorting textfns dates; do
    v=$(best_of_three "$vlscript" "scripts/$w.vl")
    l=$(best_of_three lua5.4 "scripts/$w.lua")
    p=$(best_of_three "$python" "scripts/$w.py")
    printf '%-10s %10d %10d %10d %9s %9s\n' "$w" "$v" "$l" "$p" \
        "$(awk -v a="$v" -v b="$p" 'BEGIN { printf "%.2f", a / (b ? b : 1) }')" \
        "$(awk -v a="$v" -v b="$l" 'BEGIN { printf "%.2f", a / (b ? b : 1) }')"
done
