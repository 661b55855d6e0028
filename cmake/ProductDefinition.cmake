# Reads the product definition (product.conf, or the vendor's file named by
# TAVIO_PRODUCT) into TAVIO_PRODUCT_<KEY> variables, and writes what the
# rest of the build takes from it: the program's constants, the Windows
# version resources, the forms and the scripts' settings.

# The checkout, for builds of other folders (fuzz/) that include this file.
get_filename_component(tavio_checkout ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

set(tavio_product_keys
    name brand display_name edition publisher copyright version version_type
    default_folder protocol program uninstaller updater runtime_installer
    local_data_folder installer_file icon licence banner_wordmark banner_slogan
    archive_code_page)

# tavio_read_product(<file>): sets TAVIO_PRODUCT_<KEY> in the caller's scope
# for every key, or stops the configuration naming what is wrong.
function(tavio_read_product file)
    if(NOT EXISTS "${file}")
        message(FATAL_ERROR "The product definition ${file} does not exist")
    endif()
    get_filename_component(folder "${file}" DIRECTORY)
    file(STRINGS "${file}" lines ENCODING UTF-8)
    set(seen "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^[ \t]*(#|$)")
            continue()
        endif()
        if(NOT line MATCHES "^[ \t]*([a-z_]+)[ \t]*=[ \t]*(.*[^ \t])[ \t]*$")
            message(FATAL_ERROR "${file}: not a \"key = value\" line: ${line}")
        endif()
        set(key "${CMAKE_MATCH_1}")
        set(value "${CMAKE_MATCH_2}")
        if(NOT key IN_LIST tavio_product_keys)
            message(FATAL_ERROR "${file}: unknown key ${key}")
        endif()
        if(key STREQUAL "icon" OR key STREQUAL "licence")
            get_filename_component(value "${value}" ABSOLUTE BASE_DIR "${folder}")
            if(NOT EXISTS "${value}")
                message(FATAL_ERROR "${file}: the ${key} ${value} does not exist")
            endif()
        endif()
        string(TOUPPER "${key}" upper)
        set(TAVIO_PRODUCT_${upper} "${value}")
        set(TAVIO_PRODUCT_${upper} "${value}" PARENT_SCOPE)
        list(APPEND seen ${key})
    endforeach()
    foreach(key IN LISTS tavio_product_keys)
        if(NOT key IN_LIST seen)
            message(FATAL_ERROR "${file}: the key ${key} is missing")
        endif()
    endforeach()
    string(REGEX MATCH "^[0-9]+\\.[0-9]+\\.[0-9]+$" version_ok "${TAVIO_PRODUCT_VERSION}")
    if(NOT version_ok)
        message(FATAL_ERROR "${file}: the version is three numbers, major.minor.patch, not ${TAVIO_PRODUCT_VERSION}")
    endif()
endfunction()

# The value as the text of a C++ or resource-script string literal.
function(tavio_c_string out value)
    string(REPLACE "\\" "\\\\" value "${value}")
    string(REPLACE "\"" "\\\"" value "${value}")
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

# tavio_write_product(): the generated files, into ${CMAKE_BINARY_DIR}/product,
# and the interface library tavio_product that puts the generated header on
# the include path.
function(tavio_write_product)
    set(out ${CMAKE_BINARY_DIR}/product)
    set(templates ${tavio_checkout}/cmake/product)
    # Windows names the files in the installed tree with backslashes.
    foreach(key IN LISTS tavio_product_keys)
        string(TOUPPER "${key}" upper)
        set(value "${TAVIO_PRODUCT_${upper}}")
        if(key STREQUAL "program")
            string(REPLACE "/" "\\" value "${value}")
        endif()
        tavio_c_string(PRODUCT_C_${upper} "${value}")
        # Single-quoted shell words.
        string(REPLACE "'" "'\\''" PRODUCT_SH_${upper} "${TAVIO_PRODUCT_${upper}}")
    endforeach()
    string(REPLACE "." "," PRODUCT_VERSION_COMMAS "${TAVIO_PRODUCT_VERSION},0")
    configure_file(${templates}/ProductDefinition.h.in ${out}/ProductDefinition.h @ONLY)
    configure_file(${templates}/product.sh.in ${out}/product.sh @ONLY)

    # The Windows resource scripts, which name their files by full path.
    set(PRODUCT_RC_ICON "${TAVIO_PRODUCT_ICON}")
    set(PRODUCT_RC_MANIFEST "${tavio_checkout}/resources/windows/TavioInstall.manifest")
    foreach(script TavioInstall TavioUninstall)
        configure_file(${tavio_checkout}/resources/windows/${script}.rc.in ${out}/${script}.rc @ONLY)
    endforeach()

    # The forms with the product's names in their texts.
    string(REPLACE "&" "&amp;" PRODUCT_XML_BRAND "${TAVIO_PRODUCT_BRAND}")
    string(REPLACE "<" "&lt;" PRODUCT_XML_BRAND "${PRODUCT_XML_BRAND}")
    file(GLOB forms RELATIVE ${tavio_checkout}/forms CONFIGURE_DEPENDS ${tavio_checkout}/forms/*.ui)
    foreach(form IN LISTS forms)
        configure_file(${tavio_checkout}/forms/${form} ${out}/forms/${form} @ONLY)
    endforeach()

    add_library(tavio_product INTERFACE)
    target_include_directories(tavio_product INTERFACE ${out})
endfunction()
