cmake_minimum_required(VERSION 3.16)
# The build's check of a vendor's product archive, with a table of small
# archives: each row's archive is handed to the payload generator as the
# build hands it over, and the row says whether it is taken and what the
# refusal says.
#
#   cmake -DGENERATOR=<tavio-payload> -DUNINSTALLER=<program> -DPROGRAM=<name>
#         -DUNINSTALLER_NAME=<name> -DHOSTILE=<folder of archives> -DWORK=<folder>
#         -P vendor_archives.cmake

set(failures 0)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# zip(<archive> <file>...): a ZIP archive of small files with these names.
function(zip archive)
    set(tree ${WORK}/tree-${archive})
    foreach(name IN LISTS ARGN)
        file(WRITE ${tree}/${name} "content of ${name}\n")
    endforeach()
    execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${WORK}/${archive} --format=zip ${ARGN}
                    WORKING_DIRECTORY ${tree} RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "cannot write ${archive}")
    endif()
endfunction()

# row(<name> <archive> <expected: taken or the refusal's words> [<option>...])
function(row name archive expected)
    set(output ${WORK}/${name}.zip)
    string(REPLACE " " "-" output "${output}")
    execute_process(
        COMMAND ${GENERATOR} --vendor ${archive} --program ${PROGRAM} --uninstaller-name ${UNINSTALLER_NAME}
                --uninstaller ${UNINSTALLER} --full ${output} ${ARGN}
        RESULT_VARIABLE result ERROR_VARIABLE message OUTPUT_QUIET)
    if(expected STREQUAL "taken")
        execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${output} OUTPUT_VARIABLE listing ERROR_QUIET)
        string(FIND "${listing}" "${UNINSTALLER_NAME}" uninstaller_at)
        string(FIND "${listing}" "${PROGRAM}" program_at)
        if(NOT result EQUAL 0 OR uninstaller_at LESS 0 OR program_at LESS 0)
            message(SEND_ERROR "${name}: not taken with the uninstaller added (exit ${result}):\n${message}${listing}")
            math(EXPR failures "${failures} + 1")
        endif()
    else()
        string(FIND "${message}" "${expected}" at)
        string(FIND "${message}" "${archive}" named_at)
        if(result EQUAL 0 OR at LESS 0 OR named_at LESS 0 OR EXISTS ${output})
            message(SEND_ERROR "${name}: expected a refusal naming the archive and saying \"${expected}\", "
                               "got exit ${result}:\n${message}")
            math(EXPR failures "${failures} + 1")
        endif()
    endif()
    set(failures ${failures} PARENT_SCOPE)
endfunction()

zip(product.zip ${PROGRAM} data/settings.ini)
zip(no-program.zip data/settings.ini bin/32bit/other.exe)
zip(own-uninstaller.zip ${PROGRAM} ${UNINSTALLER_NAME})
zip(three.zip ${PROGRAM} a.txt b.txt)

row("a sound archive" ${WORK}/product.zip taken)
row("without the product's program" ${WORK}/no-program.zip "the product's program ${PROGRAM} is missing")
row("with an uninstaller of its own" ${WORK}/own-uninstaller.zip "carries ${UNINSTALLER_NAME}")
row("a name leading up" ${HOSTILE}/entry-dotdot-slash.zip "has an unsafe name")
row("a name Windows cannot hold" ${HOSTILE}/entry-device-name.zip "has an unsafe name")
row("a symbolic link" ${HOSTILE}/symbolic-link.zip "is a symbolic link")
row("not a ZIP archive" ${HOSTILE}/not-a-zip.zip "not a ZIP archive")
row("too many entries" ${WORK}/three.zip "holds 3 entries, more than the 2" --max-entries 2)
row("just enough entries" ${WORK}/three.zip taken --max-entries 3)
row("too large" ${WORK}/three.zip "more than the 100 an installer can carry" --max-bytes 100)

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} rows failed")
endif()
