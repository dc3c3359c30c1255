#!/usr/bin/env bash
# Puts the Linux WinVnc4.exe adapter in a folder, where the launcher looks
# for it when it runs there: install.sh [folder] (default: the current one).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
target=${1:-.}
command -v x11vnc >/dev/null || echo "install.sh: x11vnc is not installed; WinVnc4.exe needs it" >&2
mkdir -p "$target"
install -m 755 "$here/WinVnc4.exe" "$target/WinVnc4.exe"
echo "WinVnc4.exe installed in $(cd "$target" && pwd)"
