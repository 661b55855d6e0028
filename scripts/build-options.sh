# The options scripts/build and scripts/build-windows take before the
# arguments they pass to "cmake --build": --payload FILE and --product FILE.
# parse_build_options "$@" sets configure_options (for the configuration,
# with absolute paths) and build_arguments (the rest).
parse_build_options() {
  configure_options=()
  build_arguments=()
  while [ $# -gt 0 ]; do
    case $1 in
      --payload|--product)
        [ $# -ge 2 ] || { echo "${0##*/}: $1 needs a file" >&2; exit 2; }
        local file=$2
        if [ -n "$file" ]; then
          [ -f "$file" ] || { echo "${0##*/}: $1 $file: no such file" >&2; exit 2; }
          file=$(cd "$(dirname "$file")" && pwd)/$(basename "$file")
        elif [ "$1" = --product ]; then
          file=$root/product.conf
        fi
        if [ "$1" = --payload ]; then
          configure_options+=("-DTAVIO_PAYLOAD_ARCHIVE=$file")
        else
          configure_options+=("-DTAVIO_PRODUCT=$file")
        fi
        shift 2
        ;;
      --payload=*|--product=*)
        local option=${1%%=*} value=${1#*=}
        shift
        set -- "$option" "$value" "$@"
        ;;
      *)
        build_arguments+=("$1")
        shift
        ;;
    esac
  done
}
