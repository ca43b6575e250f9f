#!/bin/sh
# Runs the Bluetooth test program against python3-dbusmock's BlueZ, on the
# private bus that dbus-run-session made for this script, used as the
# system bus (never the machine's own). The mock's log lets the tests
# count the calls it served.
set -e
programme="$1"
export DBUS_SYSTEM_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS"
journal="$(mktemp)"
"${TARVIK_PYTHON:-/usr/bin/python3}" -m dbusmock --system --template bluez5 -l "$journal" >/dev/null 2>&1 &
mock=$!
trap 'kill "$mock" 2>/dev/null || true; rm -f "$journal"' EXIT
export TARVIK_JOURNAL_BLUEZ="$journal"
# The program refuses to run on any bus but this one.
export TARVIK_BUS_PRIVE="$DBUS_SESSION_BUS_ADDRESS"
"$programme"
