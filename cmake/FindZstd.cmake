# Finds zstd and provides the imported target Zstd::Zstd.
#
# Debian's libzstd-dev on this machine. For Windows, scripts/windows-toolchain
# builds a static zstd from Debian's source package into a prefix of its own
# with a package file, found through CMAKE_PREFIX_PATH, as it does libdeflate.
find_package(Zstd CONFIG QUIET NO_MODULE)
if(NOT TARGET Zstd::Zstd)
    find_path(Zstd_INCLUDE_DIR zstd.h)
    find_library(Zstd_LIBRARY NAMES zstd)
    include(FindPackageHandleStandardArgs)
    find_package_handle_standard_args(Zstd REQUIRED_VARS Zstd_LIBRARY Zstd_INCLUDE_DIR)
    if(Zstd_FOUND)
        add_library(Zstd::Zstd UNKNOWN IMPORTED)
        set_target_properties(Zstd::Zstd PROPERTIES
            IMPORTED_LOCATION "${Zstd_LIBRARY}"
            INTERFACE_INCLUDE_DIRECTORIES "${Zstd_INCLUDE_DIR}")
    endif()
else()
    set(Zstd_FOUND TRUE)
endif()
