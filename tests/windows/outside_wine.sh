#!/usr/bin/env bash
# Writes registry values and a shortcut through the Windows build of the
# platform layer, then reads them as other programs on the machine do: with
# Wine's reg and with lnkinfo.
#   outside_wine.sh <platformhelper.exe>    (WINEPREFIX names the Wine prefix)
set -euo pipefail
export LC_ALL=C.UTF-8 WINEDEBUG=${WINEDEBUG:--all}
helper=$1
failures=0
check() {
  local what=$1
  shift
  if "$@"; then echo "PASS   : $what"; else echo "FAIL!  : $what"; failures=$((failures + 1)); fi
}

key='HKEY_CURRENT_USER\Software\TavioInstallTest\Outside'
command='"C:\Apps\CorvaneLite\bin\32bit\CorvaneLite32.exe" "%1"'
wine "$helper" write "$key" "URL Protocol" ""
wine "$helper" write "$key\\shell\\open\\command" "" "$command"
check "named value seen by reg" grep -Eq 'URL Protocol +REG_SZ' <<<"$(wine reg query "$key" /v "URL Protocol")"
check "default value seen by reg" grep -qF "$command" <<<"$(wine reg query "$key\\shell\\open\\command" /ve)"
wine "$helper" clear "$key"
check "cleared key gone for reg" eval '! wine reg query "$key" >/dev/null 2>&1'

dir=$(mktemp -d "${WINEPREFIX:-$HOME/.wine}/drive_c/outside.XXXXXX")
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/bin/32bit"
touch "$dir/bin/32bit/CorvaneLite32.exe"
folder=$(winepath -w "$dir")
check "shortcut written" wine "$helper" link "$folder\\bin\\32bit\\CorvaneLite32.exe" "$folder\\Corvane精简版.lnk"
info=$(lnkinfo "$dir/Corvane精简版.lnk" 2>&1 || true)
field() { sed -n "s/^[[:space:]]*$1[[:space:]]*: //p" <<<"$info" | tr -d '\r'; }
check "shortcut target read by lnkinfo" test "$(field 'Local path')" = "$folder\\bin\\32bit\\CorvaneLite32.exe"
check "shortcut working folder read by lnkinfo" test "$(field 'Working directory')" = "$folder\\bin\\32bit"

[ $failures -eq 0 ] || { echo "$info"; exit 1; }
