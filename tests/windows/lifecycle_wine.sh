#!/usr/bin/env bash
# The product's life in a Wine prefix as an administrator's script drives
# it: TavioInstall /S /D=<folder with spaces, unquoted>, the installation
# checked from outside (wine reg, lnkinfo), the uninstall entry's command
# with /S, and then nothing left but the fonts.
#   lifecycle_wine.sh <installer.exe> <check-windows-install>   (WINEPREFIX names the prefix)
set -euo pipefail
export LC_ALL=C.UTF-8 WINEDEBUG=${WINEDEBUG:--all}
installer=$1
check_install=$2
failures=0
check() {
  local what=$1
  shift
  if "$@"; then echo "PASS   : $what"; else echo "FAIL!  : $what"; failures=$((failures + 1)); fi
}
gone() { ! wine reg query "$1" >/dev/null 2>&1; }

folder='D:\Corvane Apps\CorvaneLite'
uninstall_key='HKEY_LOCAL_MACHINE\Software\WOW6432Node\Microsoft\Windows\CurrentVersion\Uninstall\CorvaneLite'

status=0
wine "$installer" /S '/D=D:\Corvane' 'Apps\CorvaneLite' || status=$?
check "installed, exit code 0 (was $status)" test $status -eq 0
check "installation seen from outside" bash "$check_install" "$folder"

installed=$(winepath -u "$folder")
status=0
wine "$folder\\CorvaneLiteUninstall.exe" /S || status=$?
check "removed, exit code 0 (was $status)" test $status -eq 0
# The uninstaller's copy deletes the uninstaller once it has ended.
for _ in $(seq 600); do
  [ -e "$installed/CorvaneLiteUninstall.exe" ] || break
  sleep 0.1
done
# Wine writes its registry out when its last process has ended; the next
# Wine command starts a new session, which is Windows' restart for it.
wineserver -w
check "the uninstaller's copy marked for removal at the next restart" \
  grep -q 'PendingFileRenameOperations.*CorvaneLiteUninstall' "$WINEPREFIX/system.reg"
check "installation folder gone" test ! -e "$installed"
check "the folder the installation made gone" test ! -e "$(winepath -u 'D:\Corvane Apps')"
check "uninstall entry gone" gone "$uninstall_key"
check "URL protocol gone" gone 'HKEY_CLASSES_ROOT\CorvaneLite'
start_menu=$(winepath -u 'C:\ProgramData\Microsoft\Windows\Start Menu\Programs\CorvaneLite')
desktop=$(winepath -u "$(wine cmd /c 'echo %HOMEDRIVE%%HOMEPATH%\Desktop' | tr -d '\r')")
check "Start-menu folder gone" test ! -e "$start_menu"
check "desktop shortcut gone" test ! -e "$desktop/Corvane精简版.lnk"
appdata=$(winepath -u "$(wine cmd /c 'echo %APPDATA%' | tr -d '\r')")
check "per-user copy of the runtime installer gone" test ! -e "$appdata/Corvane/vc_redist.x86.exe"
check "log kept" test -s "$appdata/TavioInstall.log"
fonts=$(winepath -u 'C:\windows\Fonts')
check "fonts kept" test "$(find "$fonts" -maxdepth 1 -iname 'Corvane*.ttf' | wc -l)" -eq 6
temp=$(winepath -u "$(wine cmd /c 'echo %SystemRoot%\Temp' | tr -d '\r')")
check "the uninstaller's copy gone after the restart" test -z "$(find "$temp" -maxdepth 1 -name 'CorvaneLiteUninstall-*')"

status=0
wine "$installer" /S '/D=Apps\CorvaneLite' || status=$?
check "relative folder refused, exit code 3 (was $status)" test $status -eq 3
check "nothing installed for it" gone "$uninstall_key"

[ $failures -eq 0 ]
