# Sourced by the screenshot scripts: start_xvfb starts a private Xvfb server on the first
# display that no X server holds and waits until it listens. It sets `display` and
# `xvfb_pid`; ending the server is the caller's business (its EXIT trap).
start_xvfb() {
    command -v Xvfb > /dev/null || { echo "Xvfb is missing (Debian package xvfb)." >&2; exit 1; }
    display=99
    while [[ -e /tmp/.X${display}-lock || -e /tmp/.X11-unix/X${display} ]]; do
        display=$((display + 1))
    done
    Xvfb ":${display}" -screen 0 1280x1024x24 -nolisten tcp -dpi 96 > /dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [[ -e /tmp/.X11-unix/X${display} ]] && return 0
        kill -0 "$xvfb_pid" 2> /dev/null || { echo "Xvfb did not start." >&2; exit 1; }
        sleep 0.1
    done
}
