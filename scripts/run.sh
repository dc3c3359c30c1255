#!/usr/bin/env bash
# Installs what is missing and builds the system. The launcher's whole road
# is added here as soon as the launcher exists.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build.sh
echo "Built in $(pwd)/build."
