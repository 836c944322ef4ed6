# How an example program writes its picture (examples/output/output_file.cpp):
#
#   cmake -DPROGRAM=<program> -DNAME=<its name> -DEXT=<png|ppm> -DMAGIC=<its first bytes in hex>
#         -DSIZE=<width;height;...> [-DOPTIONS=<options>] [-DTHREADS=<n>] [-DEMULATOR=<runner>]
#         [-DWINDOWS=ON] -P check_output_file.cmake
#
# THREADS=n passes --threads n before the other options.
#
# A regular file is replaced and keeps its permissions; a missing path is
# created; a symbolic link is followed, through a chain and to a missing file,
# and stays a link while the file it names gets the bytes; a loop of links is
# reported; a write that fails is reported and leaves the old file as it was;
# a FIFO is refused and left a FIFO; as root, a link to /dev/full is refused
# and /dev/full stays the device; a folder that cannot be written is reported.
# Each case runs in a folder of its own, which afterwards holds exactly what it
# should: no temporary file is left behind.  Windows builds check the first
# two (links, FIFOs and devices are Unix files here).

if(DEFINED THREADS)
    list(PREPEND OPTIONS --threads ${THREADS})
endif()

string(RANDOM LENGTH 8 token)
set(work "${CMAKE_CURRENT_BINARY_DIR}/output_file_check_${token}")
file(MAKE_DIRECTORY "${work}")

execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
set(root FALSE)
if(uid STREQUAL "0")
    set(root TRUE)
endif()

# fail(<message>): noted; the check fails at the end, after every case.
function(fail message)
    set_property(GLOBAL APPEND_STRING PROPERTY failures "\n  ${message}")
endfunction()

# run(<path>): the program writes its picture to <path>; sets status and err.
function(run path)
    execute_process(COMMAND ${EMULATOR} "${PROGRAM}" ${OPTIONS} "${path}" ${SIZE} RESULT_VARIABLE status
                    OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
    set(status "${status}" PARENT_SCOPE)
    set(err "${err}" PARENT_SCOPE)
endfunction()

# is(<test flag> <path> <variable>): whether `test <flag> <path>` holds.
function(is flag path variable)
    execute_process(COMMAND test ${flag} "${path}" RESULT_VARIABLE result)
    if(result STREQUAL "0")
        set(${variable} TRUE PARENT_SCOPE)
    else()
        set(${variable} FALSE PARENT_SCOPE)
    endif()
endfunction()

# expect_written(<case> <file>): a regular file, not a link, holding the picture.
function(expect_written case file)
    string(LENGTH "${MAGIC}" digits)
    math(EXPR bytes "${digits} / 2")
    set(head "")
    if(EXISTS "${file}" AND NOT IS_SYMLINK "${file}" AND NOT IS_DIRECTORY "${file}")
        file(READ "${file}" head HEX LIMIT ${bytes})
    endif()
    if(NOT head STREQUAL MAGIC)
        fail("${case}: ${file} does not hold the picture (it starts with '${head}')")
    endif()
endfunction()

# expect_refused(<case> <path>): status 1 and a message saying so.
function(expect_refused case path)
    if(NOT status STREQUAL "1" OR NOT err MATCHES "^${NAME}: cannot write ")
        fail("${case}: ${NAME} ${path} gave status ${status}, expected 1 and an error; got: ${err}")
    endif()
endfunction()

# expect_entries(<case> <folder> <entry>...): the folder holds exactly these.
function(expect_entries case folder)
    file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${folder}" "${folder}/*")
    list(SORT entries)
    set(expected ${ARGN})
    list(SORT expected)
    if(NOT entries STREQUAL expected)
        fail("${case}: ${folder} holds '${entries}', expected '${expected}' (a temporary file left behind?)")
    endif()
endfunction()

# A regular file is replaced, its permissions kept.
set(case "${work}/regular")
file(WRITE "${case}/out.${EXT}" "an old picture")
if(NOT WINDOWS)
    file(CHMOD "${case}/out.${EXT}" PERMISSIONS OWNER_READ OWNER_WRITE)
endif()
run("${case}/out.${EXT}")
if(NOT status STREQUAL "0")
    fail("regular: status ${status}: ${err}")
endif()
expect_written(regular "${case}/out.${EXT}")
expect_entries(regular "${case}" "out.${EXT}")
if(NOT WINDOWS)
    execute_process(COMMAND stat -c %a "${case}/out.${EXT}" OUTPUT_VARIABLE mode OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT mode STREQUAL "600")
        fail("regular: the replaced file has mode ${mode}, expected the old file's 600")
    endif()
endif()

# A missing path is created.
set(case "${work}/missing")
file(MAKE_DIRECTORY "${case}")
run("${case}/out.${EXT}")
if(NOT status STREQUAL "0")
    fail("missing: status ${status}: ${err}")
endif()
expect_written(missing "${case}/out.${EXT}")
expect_entries(missing "${case}" "out.${EXT}")

if(NOT WINDOWS)
    # A relative link is followed from its own folder: the link stays.
    set(case "${work}/link")
    file(WRITE "${case}/real/target.${EXT}" "an old picture")
    file(CREATE_LINK "real/target.${EXT}" "${case}/out.${EXT}" SYMBOLIC)
    run("${case}/out.${EXT}")
    if(NOT status STREQUAL "0" OR NOT IS_SYMLINK "${case}/out.${EXT}")
        fail("link: status ${status}, the link replaced or gone: ${err}")
    endif()
    expect_written(link "${case}/real/target.${EXT}")
    expect_entries(link "${case}" "out.${EXT}" real "real/target.${EXT}")

    # A chain of links to a file not there yet: the file is created.
    set(case "${work}/chain")
    file(MAKE_DIRECTORY "${case}/sub")
    file(CREATE_LINK "b.${EXT}" "${case}/a.${EXT}" SYMBOLIC)
    file(CREATE_LINK "${case}/sub/c.${EXT}" "${case}/b.${EXT}" SYMBOLIC)
    run("${case}/a.${EXT}")
    if(NOT status STREQUAL "0" OR NOT IS_SYMLINK "${case}/a.${EXT}" OR NOT IS_SYMLINK "${case}/b.${EXT}")
        fail("chain: status ${status}, a link replaced or gone: ${err}")
    endif()
    expect_written(chain "${case}/sub/c.${EXT}")
    expect_entries(chain "${case}" "a.${EXT}" "b.${EXT}" sub "sub/c.${EXT}")

    # A loop of links names no file: refused.
    set(case "${work}/loop")
    file(MAKE_DIRECTORY "${case}")
    file(CREATE_LINK "out.${EXT}" "${case}/out.${EXT}" SYMBOLIC)
    run("${case}/out.${EXT}")
    expect_refused(loop "${case}/out.${EXT}")
    expect_entries(loop "${case}" "out.${EXT}")

    # A write that fails halfway (a file size limit of 0 fails it as a full
    # disk would) is reported, and the file it was to replace keeps its bytes.
    set(case "${work}/full")
    file(WRITE "${case}/out.${EXT}" "an old picture")
    execute_process(COMMAND bash -c "trap '' XFSZ; ulimit -f 0; exec \"$0\" \"$@\"" ${EMULATOR} "${PROGRAM}"
                            ${OPTIONS} "${case}/out.${EXT}" ${SIZE}
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
    expect_refused(full "${case}/out.${EXT}")
    file(READ "${case}/out.${EXT}" kept)
    if(NOT kept STREQUAL "an old picture")
        fail("full: the old file was changed by a failed write")
    endif()
    expect_entries(full "${case}" "out.${EXT}")

    # A FIFO is refused, neither opened (which would wait for a reader) nor replaced.
    find_program(MKFIFO mkfifo)
    if(MKFIFO)
        set(case "${work}/fifo")
        file(MAKE_DIRECTORY "${case}")
        execute_process(COMMAND ${MKFIFO} "${case}/out.${EXT}")
        run("${case}/out.${EXT}")
        expect_refused(fifo "${case}/out.${EXT}")
        is(-p "${case}/out.${EXT}" still_fifo)
        if(NOT still_fifo)
            fail("fifo: the FIFO was replaced")
        endif()
        expect_entries(fifo "${case}" "out.${EXT}")
    endif()

    # As root, renaming over /dev/full would succeed: a link to it, and the
    # name itself, are refused and the device stays.
    is(-c /dev/full device_there)
    if(root AND device_there)
        set(case "${work}/device")
        file(MAKE_DIRECTORY "${case}")
        file(CREATE_LINK /dev/full "${case}/out.${EXT}" SYMBOLIC)
        run("${case}/out.${EXT}")
        expect_refused(device "${case}/out.${EXT}")
        run(/dev/full)
        if(NOT status STREQUAL "2")
            fail("device: ${NAME} /dev/full gave status ${status}, expected 2 (not a .${EXT} name): ${err}")
        endif()
        is(-c /dev/full still_device)
        if(NOT still_device)
            # Put the machine's device back before failing.
            execute_process(COMMAND rm -f /dev/full)
            execute_process(COMMAND mknod -m 666 /dev/full c 1 7)
            fail("device: /dev/full was replaced (it has been made again)")
        endif()
        if(NOT IS_SYMLINK "${case}/out.${EXT}")
            fail("device: the link to /dev/full was replaced")
        endif()
        expect_entries(device "${case}" "out.${EXT}")
    else()
        message(STATUS "not root: the case of /dev/full is skipped")
    endif()

    # A folder that cannot be written: one of our own without write
    # permission, or, for root, whom permissions do not stop, /proc.
    if(root)
        if(IS_DIRECTORY /proc)
            run("/proc/raysphere_output_check.${EXT}")
            expect_refused(unwritable "/proc/raysphere_output_check.${EXT}")
        endif()
    else()
        set(case "${work}/unwritable")
        file(MAKE_DIRECTORY "${case}")
        file(CHMOD "${case}" PERMISSIONS OWNER_READ OWNER_EXECUTE)
        run("${case}/out.${EXT}")
        file(CHMOD "${case}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
        expect_refused(unwritable "${case}/out.${EXT}")
        expect_entries(unwritable "${case}")
    endif()
endif()

get_property(failures GLOBAL PROPERTY failures)
if(failures)
    message(FATAL_ERROR "${NAME}:${failures}")
endif()
file(REMOVE_RECURSE "${work}")
