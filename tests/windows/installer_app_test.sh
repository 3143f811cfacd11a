#!/bin/sh
# The stand-alone application through the Windows installer under wine: the silent install
# puts Zorvani.exe into Program Files\Zorvani, a Start-menu shortcut to it and the uninstaller's
# entry in place, offers the application under "Open with" for presets without taking the
# .vstpreset files over, refuses (exit code 2, nothing changed) while the installed application
# runs, and the silent uninstall takes all of it away.
#   installer_app_test.sh SETUP.EXE APP.EXE|"" FILEHOLDER.EXE CPACK CPACK_CONFIG BUNDLE VERSION
# with WINEPREFIX set (and the wine session running). A build without the application (APP.EXE
# empty) is tested with an installer made here by CPack with the build's own configuration, with
# the file holder as a placeholder for the application; the built installer then has none to test.
set -eu
setup="$1" app="$2" holder="$3" cpack="$4" cpack_config="$5" built_bundle="$6" version="$7"
wine="${ZORVANI_WINE:-/usr/lib/wine/wine64}"
: "${WINEPREFIX:?WINEPREFIX is not set}"
export WINEDEBUG=-all
install_dir="$WINEPREFIX/drive_c/Program Files/Zorvani"
exe="$install_dir/Zorvani.exe"
exe_win='C:\Program Files\Zorvani\Zorvani.exe'
shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Zorvani.lnk"
bundle="$WINEPREFIX/drive_c/Program Files/Common Files/VST3/Zorvani.vst3"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Zorvani'
app_key='HKLM\Software\Classes\Applications\Zorvani.exe'
fail() { echo "installer_app_test: $*" >&2; exit 1; }

scratch="$(mktemp -d)"
cleanup() { rm -rf "$scratch"; }
trap cleanup EXIT

if [ -z "$app" ]; then
  echo "installer_app_test: the build has no application (target zorvani): testing the installer with a placeholder for it"
  app="$holder"
  mkdir "$scratch/tree"
  cp -R "$built_bundle" "$scratch/tree/"
  cp "$app" "$scratch/tree/Zorvani.exe"
  "$cpack" -G NSIS --config "$cpack_config" -B "$scratch/packages" -D "CPACK_PACKAGE_VERSION=$version" \
    -D CPACK_PACKAGE_FILE_NAME=placeholder -D CPACK_INSTALL_CMAKE_PROJECTS= \
    -D "CPACK_INSTALLED_DIRECTORIES=$scratch/tree;." >"$scratch/cpack.out" 2>&1 ||
    fail "cpack cannot make an installer with the placeholder: $(cat "$scratch/cpack.out")"
  setup="$scratch/packages/placeholder-setup.exe"
else
  [ -n "$(find "$setup" -newer "$app")" ] || fail "$setup is older than $app: make the packages again (cmake --build --preset windows)"
fi

# What an earlier run left must not make the test pass.
for folder in "$bundle" "$bundle.new" "$bundle.old" "$install_dir"; do
  chmod -R u+w "$folder" 2>/dev/null || true
  rm -rf "$folder"
done
rm -f "$shortcut"
"$wine" reg delete "$app_key" /f >/dev/null 2>&1 || true
"$wine" reg delete "$key" /f >/dev/null 2>&1 || true

value() { "$wine" reg query "$1" $2 2>/dev/null | tr -d '\r' | sed -n 's/^ *[^ ]*  *REG_[A-Z_]*  *//p'; }

"$wine" "$setup" /S || fail "the silent installation failed"
[ -f "$exe" ] || fail "the installation left no $exe"
cmp -s "$exe" "$app" || fail "the installed Zorvani.exe is not $app"
[ -f "$shortcut" ] || fail "the installation made no Start-menu shortcut $shortcut"
{ strings "$shortcut"; strings -el "$shortcut"; } | grep -qi 'Program Files\\Zorvani\\Zorvani.exe' ||
  fail "the shortcut does not lead to $exe_win: $(strings -el "$shortcut")"
[ "$(value "$key" '/v UninstallString')" = '"C:\Program Files\Zorvani\Uninstall.exe"' ] ||
  fail "no uninstaller registered under $key: $(value "$key" '/v UninstallString')"
[ "$(value "$key" '/v DisplayIcon')" = "$exe_win" ] || fail "the uninstaller's entry shows no icon of $exe_win"
"$wine" reg query "$app_key\\SupportedTypes" /v .vstpreset >/dev/null 2>&1 ||
  fail "Zorvani.exe is not offered for .vstpreset files under Open with"
[ "$(value "$app_key\\shell\\open\\command" /ve)" = "\"$exe_win\" --preset \"%1\"" ] ||
  fail "Open with would run: $(value "$app_key\\shell\\open\\command" /ve)"
# The files stay the DAWs' as much: no default program is set for them.
for class_key in 'HKLM\Software\Classes\.vstpreset' 'HKCU\Software\Classes\.vstpreset'; do
  taken="$(value "$class_key" /ve)"
  [ -z "$taken" ] || fail "the installation made $class_key open with $taken"
done

# The installed application running (its image mapped, as the file holder maps it): another
# installation changes nothing and says so.
holder_stop="$scratch/holding"
touch "$holder_stop"
"$wine" "$holder" load "$exe_win" "Z:$holder_stop" >"$scratch/holder.out" 2>&1 &
holder_pid=$!
waited=0
until grep -qs held "$scratch/holder.out" || [ "$waited" -ge 300 ] || ! kill -0 "$holder_pid" 2>/dev/null; do
  sleep 0.1
  waited=$((waited + 1))
done
grep -qs held "$scratch/holder.out" || fail "the file holder could not load $exe_win: $(cat "$scratch/holder.out")"
before="$(cksum <"$exe")"
status=0
"$wine" "$setup" /S || status=$?
rm -f "$holder_stop"
wait "$holder_pid" || fail "the file holder failed: $(cat "$scratch/holder.out")"
[ "$status" -eq 2 ] || fail "an installation while Zorvani.exe ran ended with exit code $status, not 2"
[ "$(cksum <"$exe")" = "$before" ] || fail "an installation while Zorvani.exe ran changed it"
[ -f "$bundle/Contents/x86_64-win/Zorvani.vst3" ] || fail "an installation while Zorvani.exe ran left no bundle"
[ ! -e "$bundle.new" ] || fail "an installation while Zorvani.exe ran left $bundle.new"

"$wine" 'C:\Program Files\Zorvani\Uninstall.exe' /S || fail "the silent uninstall failed"
registered() { "$wine" reg query "$1" >/dev/null 2>&1; }
waited=0
while { [ -e "$exe" ] || registered "$key"; } && [ "$waited" -lt 60 ]; do
  sleep 1
  waited=$((waited + 1))
done
[ ! -e "$exe" ] || fail "the uninstall left $exe"
[ ! -e "$install_dir" ] || fail "the uninstall left $install_dir"
[ ! -e "$shortcut" ] || fail "the uninstall left $shortcut"
[ ! -e "$bundle" ] || fail "the uninstall left $bundle"
if registered "$app_key"; then fail "the uninstall left $app_key"; fi
if registered "$key"; then fail "the uninstall left $key"; fi
echo "installer_app_test: installed, offered under Open with, uninstalled"
