#!/bin/sh
# Runs the notification test program against python3-dbusmock's
# notification daemon, on the private session bus that dbus-run-session
# made for this script (never the user's own session bus).
set -e
programme="$1"
"${TARVIK_PYTHON:-/usr/bin/python3}" -m dbusmock --template notification_daemon >/dev/null 2>&1 &
daemon=$!
trap 'kill "$daemon" 2>/dev/null || true' EXIT
# The program refuses to run on any bus but this one.
export TARVIK_BUS_PRIVE="$DBUS_SESSION_BUS_ADDRESS"
"$programme"
