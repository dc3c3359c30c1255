#!/usr/bin/env bash
# Installs what is missing, builds, and runs the launcher's whole road on this
# machine: the support-centre simulator serves the connection parameters on
# 127.0.0.1 and listens; the launcher starts the VNC server (the WinVnc4.exe
# adapter over x11vnc) and sends this desktop to the simulator's viewer.
# Without a display an Xvfb of its own stands in, and the boxes are answered.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/build.sh
app="$root/build/launcher"
# A fixed port keeps a settings file written by an earlier run valid.
http_port=${DIZ_CENTRE_HTTP_PORT:-8470}

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    # The VNC server this run started (the adapter keeps its pid here).
    for pid_file in "$work"/WinVnc4-*/x11vnc-*.pid; do
        [ -f "$pid_file" ] && kill "$(cat "$pid_file")" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

headless=0
if [ -z "${DISPLAY:-}" ]; then
    Xvfb -displayfd 3 -screen 0 1280x800x24 -noreset -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
    pids+=($!)
    while [ ! -s "$work/display" ]; do sleep 0.1; done
    export DISPLAY=":$(cat "$work/display")"
    headless=1
    echo "No display: running on Xvfb $DISPLAY."
fi
export TMPDIR="$work"

bash tools/vnc/install.sh "$app" >/dev/null
viewer=auto
[ $headless = 1 ] && viewer=plain
python3 tools/support_centre.py --viewer "$viewer" --http-port "$http_port" --url-file "$work/url" \
    >"$work/centre.log" 2>&1 &
centre=$!
pids+=($centre)
until [ -s "$work/url" ]; do
    kill -0 "$centre" 2>/dev/null || { cat "$work/centre.log"; exit 1; }
    sleep 0.1
done
cat "$work/centre.log"

if [ ! -e "$app/Dizovararizozo.INI" ]; then
    printf '[Rutas]\r\nWebVelkaro=%s\r\n' "$(cat "$work/url")" >"$app/Dizovararizozo.INI"
    echo "Settings written to $app/Dizovararizozo.INI (delete it to point elsewhere)."
fi

if [ $headless = 1 ]; then
    # Nobody sees the final box: answer it.
    (
        for _ in $(seq 1200); do
            window=$({ xdotool search --onlyvisible --name '^Información$'
                       xdotool search --onlyvisible --name '^Dizovararizozo$'; } 2>/dev/null | head -n 1) || true
            if [ -n "$window" ]; then
                xdotool windowfocus --sync "$window" key Return
                exit 0
            fi
            sleep 0.1
        done
    ) &
    pids+=($!)
fi

(cd "$app" && ./Dizovararizozo)

if [ "$viewer" = auto ] && command -v vncviewer >/dev/null; then
    echo "The support centre's viewer shows this desktop; close the viewer to end."
    wait "$centre" || true
else
    for _ in $(seq 200); do
        grep -q "Escritorio recibido" "$work/centre.log" && break
        sleep 0.1
    done
    grep "Escritorio recibido" "$work/centre.log" || echo "The desktop did not reach the support centre."
fi
