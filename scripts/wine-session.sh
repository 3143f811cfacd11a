#!/bin/sh
# Starts or stops the wine session that Windows test programs run in:
#   scripts/wine-session.sh start [PREFIX]   set the prefix up (once), keep its wineserver and
#                                            wine's services running
#   scripts/wine-session.sh stop [PREFIX]    end them
# Without a running session every wine program starts wine's services and its
# caller waits for them to end (about 3 s a program). Every output goes to
# /dev/null: a service that kept the caller's pipes would keep it waiting too.
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
action="${1:-}"
prefix="${2:-$here/../build/windows/wineprefix}"
wine="${ZORVANI_WINE:-/usr/lib/wine/wine64}"
wineserver="${ZORVANI_WINESERVER:-/usr/lib/wine/wineserver64}"
case "$action" in
  start)
    "$here/wine-prefix.sh" "$prefix"
    export WINEPREFIX="$(cd "$prefix" && pwd)" WINEDEBUG=-all
    # Refused when the prefix's server runs already: then that one serves the session.
    "$wineserver" -p >/dev/null 2>&1 </dev/null || true
    # One program starts the services; they stay while the persistent server runs.
    "$wine" cmd /c exit >/dev/null 2>&1 </dev/null
    ;;
  stop)
    [ -d "$prefix" ] || exit 0
    export WINEPREFIX="$(cd "$prefix" && pwd)"
    "$wineserver" -k >/dev/null 2>&1 </dev/null || true
    # Gone for good before the next session of the same prefix starts.
    "$wineserver" -w >/dev/null 2>&1 </dev/null || true
    ;;
  *)
    echo "usage: $0 start|stop [PREFIX]" >&2
    exit 2
    ;;
esac
