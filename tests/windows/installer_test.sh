#!/bin/sh
# The Windows installer under wine: installs silently into the prefix's
# %CommonProgramFiles%\VST3 over an earlier version, and the factory presets into its
# %PROGRAMDATA%\VST3 Presets, registers its uninstaller, the command-line host loads the
# installed bundle; an install while a file of the installed bundle is in use fails with exit
# code 2 and changes nothing; and the silent uninstall takes everything away.
#   installer_test.sh SETUP.EXE HOST.EXE BUILT_MODULE FILEHOLDER.EXE CPACK CPACK_CONFIG BUNDLE VERSION
# with WINEPREFIX set (and the wine session running). The earlier version is an
# installer made here by CPack with the build's own configuration from a copy of
# the bundle with another version, a changed file and files the new one no longer has.
set -eu
setup="$1" host="$2" built_module="$3" holder="$4" cpack="$5" cpack_config="$6" built_bundle="$7" version="$8"
wine="${ZORVANI_WINE:-/usr/lib/wine/wine64}"
: "${WINEPREFIX:?WINEPREFIX is not set}"
export WINEDEBUG=-all
common="$WINEPREFIX/drive_c/Program Files/Common Files/VST3"
bundle="$common/Zorvani.vst3"
bundle_win='C:\Program Files\Common Files\VST3\Zorvani.vst3'
presets="$WINEPREFIX/drive_c/ProgramData/VST3 Presets/Zorvani/Zorvani"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Zorvani'
fail() { echo "installer_test: $*" >&2; exit 1; }

scratch="$(mktemp -d)"
holder_stop="$scratch/holding"
cleanup() { rm -rf "$scratch"; }
trap cleanup EXIT

# A bundle left by an earlier run must not make the test pass.
for folder in "$bundle" "$bundle.new" "$bundle.old"; do
  chmod -R u+w "$folder" 2>/dev/null || true
  rm -rf "$folder"
done

[ -n "$(find "$setup" -newer "$built_module")" ] ||
  fail "$setup is older than the built module: make the packages again (cmake --build --preset windows)"

# The earlier version: its install tree holds the bundle alone.
mkdir "$scratch/earlier"
cp -R "$built_bundle" "$scratch/earlier/"
earlier="$scratch/earlier/Zorvani.vst3"
echo "a module of an earlier version" >"$earlier/Contents/x86_64-win/Zorvani.vst3"
echo "gone in the new version" >"$earlier/Contents/x86_64-win/stale.txt"
cp "$earlier/Contents/Resources/moduleinfo.json" "$earlier/Contents/Resources/Snapshots/00_snapshot.png"
"$cpack" -G NSIS --config "$cpack_config" -B "$scratch/packages" -D CPACK_PACKAGE_VERSION=0.0.1 \
  -D CPACK_PACKAGE_FILE_NAME=earlier -D CPACK_INSTALL_CMAKE_PROJECTS= \
  -D "CPACK_INSTALLED_DIRECTORIES=$scratch/earlier;." >"$scratch/cpack.out" 2>&1 ||
  fail "cpack cannot make the earlier version's installer: $(cat "$scratch/cpack.out")"
earlier_setup="$scratch/packages/earlier-setup.exe"

files() { (cd "$1" && find . -type f | LC_ALL=C sort); }
registered_version() { "$wine" reg query "$key" /v DisplayVersion 2>/dev/null | tr -d '\r' | awk '/DisplayVersion/ { print $3 }'; }
# The installed bundle holds exactly the files of the given one, byte for byte, and nothing
# the installer stages beside it remains.
expect_installed() {
  files "$1" >"$scratch/wanted"
  files "$bundle" >"$scratch/installed"
  diff -u "$scratch/wanted" "$scratch/installed" >"$scratch/difference" ||
    fail "$2: the installed files are not those of $1: $(cat "$scratch/difference")"
  while read -r file; do
    cmp -s "$bundle/$file" "$1/$file" || fail "$2: the installed $file differs from $1/$file"
  done <"$scratch/wanted"
  for folder in "$bundle.new" "$bundle.old"; do
    [ ! -e "$folder" ] || fail "$2: $folder was left behind"
  done
}
expect_loadable() {
  output="$("$wine" "$host" info "$bundle_win" 2>&1)" || fail "$1: the host cannot load the installed bundle: $output"
  echo "$output" | grep -q 'module: C:\\Program Files\\Common Files\\VST3\\Zorvani.vst3' ||
    fail "$1: the host loaded another module: $output"
  echo "$output" | grep -q '^classes: 2' || fail "$1: the installed bundle offers no two classes: $output"
}

"$wine" "$earlier_setup" /S || fail "the silent installation of the earlier version failed"
expect_installed "$earlier" "the earlier version"
[ "$(registered_version)" = "0.0.1" ] || fail "the earlier version registered version $(registered_version)"

"$wine" "$setup" /S || fail "the silent installation over the earlier version failed"
expect_installed "$built_bundle" "the upgrade"
cmp -s "$bundle/Contents/x86_64-win/Zorvani.vst3" "$built_module" || fail "the installed module is not the built one"
[ "$(registered_version)" = "$version" ] || fail "the upgrade registered version $(registered_version), not $version"
for preset in Init "Unison Quartet" "Drum Gates"; do
  [ -s "$presets/$preset.vstpreset" ] || fail "the installation lacks the factory preset $presets/$preset.vstpreset"
done
"$wine" reg query "$key" /v UninstallString 2>/dev/null | grep -q 'Uninstall.exe' ||
  fail "no uninstaller registered under $key"
expect_loadable "the upgrade"

# Another version's installer while a program holds a file of the installed bundle: the module
# loaded as a DAW loads it, or moduleinfo.json opened without sharing its deletion.
for held in 'load Contents\x86_64-win\Zorvani.vst3' 'open Contents\Resources\moduleinfo.json'; do
  how="${held%% *}" file="${held#* }"
  touch "$holder_stop"
  # Emptied here, before the holder starts: its own redirection truncates the file only once it
  # runs, and until then the wait below would read the last round's "held".
  : >"$scratch/holder.out"
  "$wine" "$holder" "$how" "$bundle_win\\$file" "Z:$holder_stop" >"$scratch/holder.out" 2>&1 &
  holder_pid=$!
  waited=0
  until grep -qs held "$scratch/holder.out" || [ "$waited" -ge 300 ] || ! kill -0 "$holder_pid" 2>/dev/null; do
    sleep 0.1
    waited=$((waited + 1))
  done
  if ! grep -qs held "$scratch/holder.out"; then
    rm -f "$holder_stop"
    status=0
    wait "$holder_pid" || status=$?
    fail "the file holder could not $how $file (exit status $status): $(cat "$scratch/holder.out")"
  fi
  status=0
  "$wine" "$earlier_setup" /S || status=$?
  rm -f "$holder_stop"
  wait "$holder_pid" || fail "the file holder failed: $(cat "$scratch/holder.out")"
  [ "$status" -eq 2 ] || fail "an installation while a program holds ($how) $file ended with exit code $status, not 2"
  expect_installed "$built_bundle" "an installation while $file was held ($how)"
  [ "$(registered_version)" = "$version" ] ||
    fail "a refused installation registered version $(registered_version)"
  expect_loadable "after a refused installation ($how $file)"
done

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
echo "installer_test: upgraded, refused while in use, loaded and uninstalled"
