# Finds libdeflate and provides the imported target Libdeflate::Libdeflate.
#
# Debian's libdeflate-dev on this machine. For Windows, scripts/windows-toolchain
# builds a static libdeflate from Debian's source package into a prefix of
# its own with a package file, found through CMAKE_PREFIX_PATH (its library
# lies outside the cross compiler's root, where find_library does not look).
find_package(Libdeflate CONFIG QUIET NO_MODULE)
if(NOT TARGET Libdeflate::Libdeflate)
    find_path(Libdeflate_INCLUDE_DIR libdeflate.h)
    find_library(Libdeflate_LIBRARY NAMES deflate)
    include(FindPackageHandleStandardArgs)
    find_package_handle_standard_args(Libdeflate REQUIRED_VARS Libdeflate_LIBRARY Libdeflate_INCLUDE_DIR)
    if(Libdeflate_FOUND)
        add_library(Libdeflate::Libdeflate UNKNOWN IMPORTED)
        set_target_properties(Libdeflate::Libdeflate PROPERTIES
            IMPORTED_LOCATION "${Libdeflate_LIBRARY}"
            INTERFACE_INCLUDE_DIRECTORIES "${Libdeflate_INCLUDE_DIR}")
    endif()
else()
    set(Libdeflate_FOUND TRUE)
endif()
