# Sourced by the Windows lane's scripts: where the lane keeps its things.
#
# TAVIO_WINDOWS_CACHE   the unpacked or built toolchains, kept between runs
#                       (default: $XDG_CACHE_HOME/TavioInstall/windows)
# TAVIO_WINDOWS_BUILD   the cross builds, one folder per architecture
#                       (default: build-windows/ in the checkout)
# TAVIO_WINDOWS_TOOLCHAINS  a folder with prebuilt qt5-mingw-<arch>.tar.zst

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
windows_cache=${TAVIO_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/TavioInstall/windows}
windows_build=${TAVIO_WINDOWS_BUILD:-$root/build-windows}
windows_arches=(i686 x86_64)

qt_prefix() { echo "$windows_cache/qt5-mingw-$1"; }
quazip_prefix() { echo "$windows_cache/quazip-mingw-$1"; }
libdeflate_prefix() { echo "$windows_cache/libdeflate-mingw-$1"; }
