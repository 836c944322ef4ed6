# WebAssembly (wasm32) with Debian's emscripten, run under node.  Programs are
# single .js files: `node build/wasm32/demo/raysphere.js`.
include(${CMAKE_CURRENT_LIST_DIR}/emscripten.cmake)

# GoogleTest reports an exception thrown by a test; without -fexceptions
# emscripten aborts the whole program at the throw.
set(CMAKE_CXX_FLAGS_INIT -fexceptions)
# EXIT_RUNTIME: flushes standard output at exit and returns main's status.
# NODERAWFS: the host's files and file descriptors, so the tests read their data
#   where it lies and a failed write to standard output is seen by the program;
#   FORCE_FILESYSTEM, or a program that only prints (the demo) gets emscripten's
#   console output instead, which drops write errors.
# SINGLE_FILE: the .wasm inside the .js; a node with fetch() would otherwise
#   try to fetch the .wasm and fail on its file path.
# ALLOW_MEMORY_GROWTH: the batch tests hold more rays than the fixed 16 MB.
# -g0: no debug information in the .js, which took the tests from 0.7 to 8.6 MB
#   and doubled node's start-up for each of them.
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-fexceptions -sEXIT_RUNTIME=1 -sNODERAWFS=1 -sFORCE_FILESYSTEM=1 -sSINGLE_FILE=1 -sALLOW_MEMORY_GROWTH=1 -g0")
# Not emcmake's emulator: node 20 rejects the --experimental-wasm-threads it passes.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/node)
