# Regenerates the reference vectors into a scratch file and fails when they
# differ from the committed ones.
#
#   cmake -DPYTHON=<python3> -DSCRIPT=<generate_*_vectors.py> -DCOMMITTED=<vectors.txt> -P check_vectors.cmake

string(RANDOM LENGTH 8 token)
set(fresh "${CMAKE_CURRENT_BINARY_DIR}/vectors_${token}.txt")
execute_process(COMMAND "${PYTHON}" "${SCRIPT}" "${fresh}" RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status STREQUAL "0")
    message(FATAL_ERROR "${SCRIPT} failed with status ${status}")
endif()
file(SHA256 "${fresh}" fresh_hash)
file(SHA256 "${COMMITTED}" committed_hash)
file(REMOVE "${fresh}")
if(NOT fresh_hash STREQUAL committed_hash)
    message(FATAL_ERROR "${COMMITTED} is not what ${SCRIPT} writes: run the script and commit its output")
endif()
