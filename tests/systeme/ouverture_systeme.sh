#!/bin/sh
# Runs the file-manager test program against a python3-dbusmock stand-in
# for org.freedesktop.FileManager1, on the private session bus that
# dbus-run-session made for this script (never the user's own).
set -e
programme="$1"
"${TARVIK_PYTHON:-/usr/bin/python3}" -m dbusmock --session org.freedesktop.FileManager1 /org/freedesktop/FileManager1 \
  org.freedesktop.FileManager1 >/dev/null 2>&1 &
gestionnaire=$!
trap 'kill "$gestionnaire" 2>/dev/null || true' EXIT
# The program refuses to run on any bus but this one.
export TARVIK_BUS_PRIVE="$DBUS_SESSION_BUS_ADDRESS"
"$programme"
