#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need.
# Idempotent and non-interactive; installs only what is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ ccache clang libclang-rt-14-dev pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev
  libsqlite3-dev libcurl4-openssl-dev ca-certificates
  firebird3.0-server-core firebird3.0-server firebird3.0-utils firebird-dev libfbclient2
  xvfb xauth x11vnc x11-utils xdotool xclip tigervnc-viewer
  lua5.4 python3 openssl fonts-dejavu-core fonts-liberation dbus-daemon python3-pyftpdlib time
  # tests only: identifiers from an independent implementation; time zones
  python3-stdnum tzdata
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
# The server test logs in as SYSDBA with the layer's default password.
for q in first_install first_install_again; do
  echo "firebird3.0-server shared/firebird/sysdba_password/$q password quillfern" | "${sudo_cmd[@]}" debconf-set-selections
done
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
