#!/bin/sh
# Makes the wine prefix that the Windows tests run in, once:
#   scripts/wine-prefix.sh [PREFIX]      (default: build/windows/wineprefix)
# A complete prefix is left as it is. Wine has no Arial of its own: the prefix
# replaces "Arial" by Liberation Sans (fonts-liberation), which has Arial's
# metrics, as fontconfig does on Linux. Neither wine-mono nor wine-gecko is
# installed (the tests run no .NET and no HTML).
set -eu
cd "$(dirname "$0")/.."
prefix="${1:-build/windows/wineprefix}"
mkdir -p "$prefix"
prefix="$(cd "$prefix" && pwd)"
[ -f "$prefix/.zorvani-prefix-ready" ] && exit 0
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
/usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
/usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /t REG_SZ \
  /d 'Liberation Sans' /f >/dev/null 2>&1
# The server writes the registry to disk when the prefix's last process ends.
/usr/lib/wine/wineserver64 -w
grep -q '"Arial"="Liberation Sans"' "$prefix/user.reg" || {
  echo "wine-prefix.sh: the Arial replacement is missing from $prefix/user.reg" >&2
  exit 1
}
touch "$prefix/.zorvani-prefix-ready"
