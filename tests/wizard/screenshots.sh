#!/bin/bash
# Screenshots of the wizard's prompt, Select Action, dial-up control (idle,
# dialling, connected with figures) and Remove Connections, without and with
# the Facetry stand-in and its test language, each run inside a Wine
# virtual desktop on the X display of DISPLAY:
#   screenshots.sh BIN_DIR OUT_DIR
# Checks the texts that the driver read from the dialogs and leaves the
# screenshots as OUT_DIR/<variant>-<dialog>.png.
set -uo pipefail
bin=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
: "${WINEPREFIX:=$(dirname "$bin")/wine}"
export WINEPREFIX WINEARCH=win32 WINEDEBUG=${WINEDEBUG:--all}
[ -n "${DISPLAY:-}" ] || { echo "screenshots: no DISPLAY" >&2; exit 1; }
command -v import >/dev/null || { echo "screenshots: ImageMagick import missing" >&2; exit 1; }
"$root/tools/wine-prefix" "$WINEPREFIX" || exit 1
mkdir -p "$out"
failed=0

expect() {  # expect FILE LINE
  if ! grep -qxF -- "$2" "$1"; then
    echo "screenshots: $(basename "$1") lacks: $2" >&2
    failed=1
  fi
}

run_variant() {  # run_variant NAME WITH_FACETRY
  local name=$1 app=$out/$1-app prefix=$out/$1-
  rm -rf "$app" "$prefix"*.ready "$prefix"*.log "$prefix"*.done "$prefix"*.txt "$prefix"*.png
  mkdir -p "$app"
  cp "$bin/Airvane.exe" "$bin/Rasapi32.dll" "$app/"
  if [ "$2" = 1 ]; then cp -r "$bin/facetry/." "$app/"; fi
  local wapp wprefix
  wapp=$(winepath -w "$app/Airvane.exe" 2>/dev/null)
  wprefix=$(winepath -w "$prefix" 2>/dev/null)
  wine explorer "/desktop=Airvane$name,800x600" "$(winepath -w "$bin/wizard_shot_driver.exe")" "$wapp" "$wprefix" \
    >"$out/$name-driver.log" 2>&1 &
  local pid=$!
  for shot in prompt select select-open dialup-idle dialup-dialling dialup-connected remove; do
    local waited=0
    while [ ! -e "$prefix$shot.ready" ] && [ $waited -lt 600 ]; do sleep 0.1; waited=$((waited + 1)); done
    if [ ! -e "$prefix$shot.ready" ]; then
      echo "screenshots: $name: $shot did not appear" >&2
      failed=1
      break
    fi
    import -window root "$prefix$shot.png"
    : > "$prefix$shot.done"
  done
  local waited=0
  while [ ! -e "${prefix}result.txt" ] && [ $waited -lt 300 ]; do sleep 0.1; waited=$((waited + 1)); done
  if [ "$(cat "${prefix}result.txt" 2>/dev/null)" != 0 ]; then
    echo "screenshots: $name: the program did not end cleanly" >&2
    failed=1
  fi
  # The driver goes on with the dial-up and Remove runs; wait for its end.
  for _ in $(seq 300); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  # The desktop closes with its last program; make sure of it.
  for _ in $(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  kill $pid 2>/dev/null
  wait $pid 2>/dev/null
}

run_variant english 0
p=$out/english-prompt.txt s=$out/english-select.txt
expect "$p" "caption=Prompt"
expect "$p" "ok=OK"
expect "$p" "cancel=Cancel"
if ! tr '\r' '\n' < "$p" | grep -qxF "Use the shortcut to dial and connect your PC to the Internet. "; then
  echo "screenshots: english-prompt.txt lacks the fourth hint" >&2
  failed=1
fi
expect "$s" "caption=Select Action"
expect "$s" "prompt=Please Select the Operation"
expect "$s" "item0=New Dialup Connection (Port)"
expect "$s" "item1=New Dialup Connection (Modem)"
expect "$s" "item2=Remove Connections"
expect "$s" "item3=Choose exists Connection"
expect "$s" "selected=0"
d=$out/english-dialup
expect "$d-idle.txt" "caption=Gprs Dialup"
expect "$d-idle.txt" "status=Not Connected"
expect "$d-dialling.txt" "status=Connecting to the device..."
expect "$d-connected.txt" "status=Connect to remote server successfully!"
expect "$d-connected.txt" "duration=01:02:05"
expect "$d-connected.txt" "sent=1,234,567 Byte"
expect "$d-connected.txt" "received=4,294,967,295 Byte"
expect "$d-connected.txt" "speed=115,200 bps"
expect "$out/english-remove.txt" "caption=Remove Connections"
expect "$out/english-remove.txt" "items=3"

run_variant facetry 1
p=$out/facetry-prompt.txt s=$out/facetry-select.txt
expect "$p" "caption=Prompt"
expect "$p" "ok=Weiter"
expect "$p" "cancel=Abbrechen"
expect "$s" "$(printf 'caption=Aktion w\xe4hlen')"
expect "$s" "$(printf 'item3=Bestehende Verbindung w\xe4hlen')"
expect "$s" "selected=0"
expect "$out/facetry-dialup-idle.txt" "$(printf 'caption=DF\xdc-Steuerung')"
expect "$out/facetry-dialup-idle.txt" "status=Nicht verbunden"
expect "$out/facetry-dialup-connected.txt" "status=Mit dem Server verbunden!"
expect "$out/facetry-remove.txt" "caption=Verbindungen entfernen"

if [ $failed = 0 ]; then
  echo "[  PASSED  ] screenshots in $out"
  ls "$out"/*.png
fi
exit $failed
