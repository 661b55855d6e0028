# Sourced by the Windows lane's scripts: where the lane keeps its things.
#
# TAVIO_WINDOWS_CACHE   the unpacked or built toolchains and the 32-bit half
#                       of Wine, kept between runs
#                       (default: $XDG_CACHE_HOME/TavioInstall/windows)
# TAVIO_WINDOWS_BUILD   the cross build of the 32-bit installer and its tests
#                       (default: build-windows/ in the checkout)
# TAVIO_WINDOWS_TOOLCHAINS  a folder with prebuilt qt5-mingw-<arch>.tar.zst

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
windows_cache=${TAVIO_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/TavioInstall/windows}
windows_build=${TAVIO_WINDOWS_BUILD:-$root/build-windows}
windows_arches=(i686)
wine32_dir=$windows_cache/wine32

qt_prefix() { echo "$windows_cache/qt5-mingw-$1"; }
quazip_prefix() { echo "$windows_cache/quazip-mingw-$1"; }
libdeflate_prefix() { echo "$windows_cache/libdeflate-mingw-$1"; }
zstd_prefix() { echo "$windows_cache/zstd-mingw-$1"; }

# Wine with both halves (scripts/windows-wine32) first on PATH: wine runs
# 32-bit programs as WOW64 processes, wine64 the 64-bit ones such as the
# 64-bit reg. The 64-bit side looks for 32-bit programs that a new prefix
# does not yet have as files in WINEDLLPATH.
wine32_environment() {
  export PATH=$wine32_dir/bin:$PATH
  export WINEDLLPATH=$wine32_dir/root/usr/lib/i386-linux-gnu/wine
  export WINEARCH=win64
}

# Wine records every font Fontconfig finds on this machine in the Windows
# fonts key, at each start, over values of the same names: the machine's
# DejaVu would replace the installer's. Wine sees only the Chinese font.
write_fontconfig() {
  mkdir -p "$wine_home/fontconfig"
  cat > "$wine_home/fontconfig/fonts.conf" <<CONF
<?xml version="1.0"?>
<fontconfig>
  <dir>/usr/share/fonts/truetype/wqy</dir>
  <cachedir>$wine_home/fontconfig/cache</cachedir>
</fontconfig>
CONF
}

# Exports what Wine needs to run in the prefix kept in the folder $1
# ($wine_home): the prefix, a home of its own (Wine links the user's Desktop
# and document folders to $HOME, and keeps the tests' shortcuts and files
# inside it), its fonts, and no Mono or Gecko set-up, no Linux menu entries
# for shortcuts.
use_wine_prefix() {
  wine32_environment
  wine_home=$1
  export HOME=$wine_home WINEPREFIX=$wine_home/prefix WINEDEBUG=-all LC_ALL=C.UTF-8
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  export FONTCONFIG_FILE=$wine_home/fontconfig/fonts.conf
  export WINEQT_QPA_FONTDIR='C:\qtfonts'
}

# A new 64-bit Wine prefix in a new temporary folder ($wine_home), or in the
# empty folder $1, with a second drive D: and a Chinese font for the
# offscreen platform, which reads its fonts from one folder without the
# system's substitutes. Exports what Wine needs (use_wine_prefix).
new_wine_prefix() {
  use_wine_prefix "${1:-$(mktemp -d "${TMPDIR:-/tmp}/tavio-wine.XXXXXX")}"
  write_fontconfig
  wineboot -i >/dev/null 2>&1
  wineserver -w
  mkdir -p "$WINEPREFIX/drive_d" "$WINEPREFIX/drive_c/qtfonts"
  ln -sfn ../drive_d "$WINEPREFIX/dosdevices/d:"
  cp /usr/share/fonts/truetype/wqy/wqy-microhei.ttc "$WINEPREFIX/drive_c/qtfonts/"
  wineserver -w
}

# Ends the Wine processes of the prefix in $1 (default: $wine_home) and
# removes its folder.
remove_wine_prefix() {
  local home=${1:-${wine_home:-}}
  [ -n "$home" ] || return 0
  WINEPREFIX=$home/prefix wineserver -k 2>/dev/null || true
  rm -rf "$home"
}

# The product definition's values (product_name, product_brand, ...) as the
# build that made the program took them: product/product.sh beside it, else
# that of build-windows/i686.
load_product() {
  local file
  file=$(dirname "$1")/product/product.sh
  [ -f "$file" ] || file=$windows_build/i686/product/product.sh
  if [ ! -f "$file" ]; then
    echo "${0##*/}: no product/product.sh beside $1 or in $windows_build/i686: build first" >&2
    exit 1
  fi
  # shellcheck source=/dev/null
  source "$file"
}
