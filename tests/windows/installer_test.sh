#!/bin/sh
# The Windows installer under wine: installs silently into the prefix's
# %CommonProgramFiles%\VST3 and the factory presets into its %PROGRAMDATA%\VST3 Presets,
# registers its uninstaller, the command-line host loads the installed bundle, and the
# silent uninstall takes everything away.
#   installer_test.sh SETUP.EXE HOST.EXE BUILT_MODULE
# with WINEPREFIX set (and the wine session running).
set -eu
setup="$1" host="$2" built_module="$3"
wine="${ZORVANI_WINE:-/usr/lib/wine/wine64}"
: "${WINEPREFIX:?WINEPREFIX is not set}"
export WINEDEBUG=-all
common="$WINEPREFIX/drive_c/Program Files/Common Files/VST3"
bundle="$common/Zorvani.vst3"
presets="$WINEPREFIX/drive_c/ProgramData/VST3 Presets/Zorvani/Zorvani"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Zorvani'
fail() { echo "installer_test: $*" >&2; exit 1; }

# A bundle left by an earlier run must not make the test pass.
chmod -R u+w "$bundle" 2>/dev/null || true
rm -rf "$bundle"

"$wine" "$setup" /S || fail "the silent installation failed"
for file in Contents/x86_64-win/Zorvani.vst3 Contents/Resources/moduleinfo.json desktop.ini PlugIn.ico; do
  [ -f "$bundle/$file" ] || fail "the installation lacks Zorvani.vst3/$file"
done
cmp -s "$bundle/Contents/x86_64-win/Zorvani.vst3" "$built_module" || fail "the installed module is not the built one"
for preset in Init "Unison Quartet" "Drum Gates"; do
  [ -s "$presets/$preset.vstpreset" ] || fail "the installation lacks the factory preset $presets/$preset.vstpreset"
done
"$wine" reg query "$key" /v UninstallString 2>/dev/null | grep -q 'Uninstall.exe' ||
  fail "no uninstaller registered under $key"

output="$("$wine" "$host" info 'C:\Program Files\Common Files\VST3\Zorvani.vst3' 2>&1)" ||
  fail "the host cannot load the installed bundle: $output"
echo "$output" | grep -q 'module: C:\\Program Files\\Common Files\\VST3\\Zorvani.vst3' ||
  fail "the host loaded another module: $output"
echo "$output" | grep -q '^classes: 2' || fail "the installed bundle offers no two classes: $output"

# The uninstaller runs a copy of itself from the temporary folder and returns at once: wait for it.
"$wine" 'C:\Program Files\Zorvani\Uninstall.exe' /S || fail "the silent uninstall failed"
registered() { "$wine" reg query "$key" >/dev/null 2>&1; }
waited=0
while { [ -e "$bundle" ] || registered; } && [ "$waited" -lt 60 ]; do
  sleep 1
  waited=$((waited + 1))
done
[ ! -e "$bundle" ] || fail "the uninstall left $bundle"
[ ! -e "$presets" ] || fail "the uninstall left $presets"
if registered; then fail "the uninstall left $key"; fi
echo "installer_test: installed, loaded and uninstalled"
