#!/bin/sh
# Creates the wine prefix that the Windows build's tests run in, once:
#   scripts/wine-prefix.sh [PREFIX]      (default: build/windows/wineprefix)
# A prefix that is already complete is left as it is. The prefix maps "Arial" to
# Liberation Sans (fonts-liberation), since wine has no Arial of its own and the
# editor draws its text in "Arial". wine-mono and wine-gecko are not installed:
# nothing here runs .NET code or HTML. A program that crashes shows no dialog (which
# would wait for a click that never comes): winedbg writes its backtrace and the program ends.
set -eu
cd "$(dirname "$0")/.."
prefix="${1:-build/windows/wineprefix}"
mkdir -p "$prefix"
prefix="$(cd "$prefix" && pwd)"
ready="$prefix/.zorvani-prefix-ready"
[ -f "$ready" ] && grep -q '"ShowCrashDialog"=dword:00000000' "$prefix/user.reg" && exit 0

wine="${ZORVANI_WINE:-/usr/lib/wine/wine64}"
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
# The prefix must be owned by the user who runs wine.
"$wine" wineboot --init >/dev/null 2>&1
# The user's temporary folder, which the tests write into: wineboot leaves it out when it runs
# without a user name in its environment (a bare root, env -i).
mkdir -p "$prefix/drive_c/users/$(id -un)/Temp"
"$wine" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /t REG_SZ /d 'Liberation Sans' /f >/dev/null 2>&1
"$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
# Wait for the server to write the registry to disk before the prefix counts as ready.
"${ZORVANI_WINESERVER:-/usr/lib/wine/wineserver64}" -w
grep -q '"Arial"="Liberation Sans"' "$prefix/user.reg" && grep -q '"ShowCrashDialog"=dword:00000000' "$prefix/user.reg" || {
  echo "wine-prefix.sh: the settings did not reach $prefix/user.reg" >&2
  exit 1
}
touch "$ready"
