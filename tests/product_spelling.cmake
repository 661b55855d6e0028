cmake_minimum_required(VERSION 3.16)
# Only the product definition spells the product's name, brand, display
# name, publisher and version (as written there: identifiers such as the
# signal corvaneInstallError are not names): every other file of the installer takes them
# from it (the generated Product constants, version resources, forms and
# product.sh), so that a vendor's definition changes them all. Fails naming
# each file and line that spells one.
#
#   cmake -DSOURCE_DIR=<checkout> -DPRODUCT=<definition> -P product_spelling.cmake

include(${SOURCE_DIR}/cmake/ProductDefinition.cmake)
tavio_read_product(${PRODUCT})

# The installer's own files. Not here: the tests and the README, which
# describe the default product; the made-up product's file tree
# (tools/payload/layout.txt), data like the tests' archives, and the Windows
# lane's check of an installation of it (scripts/check-windows-install,
# which names its fonts and files); the files the definition names (icon,
# licence text); images.
set(files ${SOURCE_DIR}/CMakeLists.txt)
foreach(folder src forms resources cmake tools scripts bench fuzz .ci)
    file(GLOB_RECURSE found ${SOURCE_DIR}/${folder}/*)
    list(APPEND files ${found})
endforeach()
list(FILTER files EXCLUDE REGEX "\\.(png|ico|zip)$")
list(REMOVE_ITEM files ${PRODUCT} ${TAVIO_PRODUCT_ICON} ${TAVIO_PRODUCT_LICENCE}
     ${SOURCE_DIR}/tools/payload/layout.txt ${SOURCE_DIR}/scripts/check-windows-install)

set(words "")
foreach(key NAME BRAND DISPLAY_NAME PUBLISHER)
    list(APPEND words "${TAVIO_PRODUCT_${key}}")
endforeach()
# The version as a whole: not 1.0.0 inside 11.0.0 or 1.0.0.3.
string(REPLACE "." "\\." version "${TAVIO_PRODUCT_VERSION}")
set(version_pattern "(^|[^0-9.])${version}($|[^0-9.]|\\.$|\\.[^0-9])")

set(spelled "")
foreach(file IN LISTS files)
    # One list element a line: the text's own list separators and
    # brackets made harmless first.
    file(READ ${file} text)
    string(REPLACE ";" "<sc>" text "${text}")
    string(REPLACE "[" "<lb>" text "${text}")
    string(REPLACE "]" "<rb>" text "${text}")
    string(REPLACE "\\" "<bs>" text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    set(number 0)
    foreach(line IN LISTS lines)
        math(EXPR number "${number} + 1")
        set(hit "")
        foreach(word IN LISTS words)
            string(FIND "${line}" "${word}" at)
            if(at GREATER -1)
                set(hit "${word}")
                break()
            endif()
        endforeach()
        if(NOT hit AND line MATCHES "${version_pattern}")
            set(hit "${TAVIO_PRODUCT_VERSION}")
        endif()
        if(hit)
            file(RELATIVE_PATH relative ${SOURCE_DIR} ${file})
            string(APPEND spelled "  ${relative}:${number}: ${hit}\n")
        endif()
    endforeach()
endforeach()

if(spelled)
    message(FATAL_ERROR "These lines spell the product's name, publisher or version; "
                        "take it from the product definition (Product:: in C++):\n${spelled}")
endif()
