#!/usr/bin/env bash
# Writes registry values and a shortcut through the Windows build of the
# platform layer, a 32-bit program on 64-bit Windows, then reads them as
# other programs on the machine do: with the 64-bit reg, in both registry
# views, and with lnkinfo.
#   outside_wine.sh <platformhelper.exe>    (WINEPREFIX names the Wine prefix;
#                                            wine and wine64 come from PATH)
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
check "named value seen by reg" grep -Eq 'URL Protocol +REG_SZ' <<<"$(wine64 reg query "$key" /v "URL Protocol")"
check "default value seen by reg" grep -qF "$command" <<<"$(wine64 reg query "$key\\shell\\open\\command" /ve)"
wine "$helper" clear "$key"
check "cleared key gone for reg" eval '! wine64 reg query "$key" >/dev/null 2>&1'

# Values under HKEY_LOCAL_MACHINE\Software land where 32-bit programs' values
# land: the 64-bit programs' view shows them under WOW6432Node, whether the
# program named WOW6432Node (as the installer does for its uninstall entry)
# or not, and never at the plain path; the 32-bit view shows them at the
# plain path. HKEY_CLASSES_ROOT is the same for both.
uninstall='Microsoft\Windows\CurrentVersion\Uninstall\TavioInstallTest'
wow='HKEY_LOCAL_MACHINE\Software\WOW6432Node'
plain='HKEY_LOCAL_MACHINE\Software'
# A value as the 64-bit or the 32-bit reg shows it. The 32-bit programs' view
# comes from the 32-bit reg itself: Wine's 64-bit reg, asked for that view
# (/reg:32), looks for HKEY_CLASSES_ROOT's keys where Windows keeps only COM's.
reg64() { wine64 reg "$@" /reg:64; }
reg32() { wine reg "$@"; }
seen() { # key, name, data (a pattern), view
  local out
  out=$("reg$4" query "$1" /v "$2" 2>/dev/null | tr -d '\r')
  grep -Eq "^ +$2 +REG_SZ +$3\$" <<<"$out"
}
wine "$helper" write "$wow\\$uninstall" UninstallString 'D:\Apps\named.exe'
wine "$helper" write "$plain\\$uninstall" DisplayName plain
for name in UninstallString DisplayName; do
  data=$([ $name = UninstallString ] && echo 'D:\\Apps\\named\.exe' || echo plain)
  check "$name under WOW6432Node for 64-bit programs" seen "$wow\\$uninstall" $name "$data" 64
  check "$name at the plain path for 32-bit programs" seen "$plain\\$uninstall" $name "$data" 32
  check "$name not at the plain path for 64-bit programs" eval '! seen "$plain\\$uninstall" $name "$data" 64'
done
check "no key below WOW6432Node\\WOW6432Node" eval '! reg64 query "$wow\\WOW6432Node\\$uninstall" >/dev/null 2>&1'
wine "$helper" clear "$wow\\$uninstall"
check "cleared uninstall entry gone for both views" \
  eval '! reg32 query "$plain\\$uninstall" >/dev/null 2>&1 && ! reg64 query "$wow\\$uninstall" >/dev/null 2>&1'
classes='HKEY_CLASSES_ROOT\TavioInstallTest'
wine "$helper" write "$classes" "URL Protocol" shared
check "HKEY_CLASSES_ROOT value seen by 64-bit programs" seen "$classes" "URL Protocol" shared 64
check "HKEY_CLASSES_ROOT value seen by 32-bit programs" seen "$classes" "URL Protocol" shared 32
wine "$helper" clear "$classes"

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
