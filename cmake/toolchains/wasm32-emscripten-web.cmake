# WebAssembly (wasm32) with Debian's emscripten, for JavaScript: the web preset
# builds an ES module for browsers and node, whose link options are its own
# (web/CMakeLists.txt).  Nothing here is for programs run under node.
include(${CMAKE_CURRENT_LIST_DIR}/emscripten.cmake)

# -g0: no debug information in the module.
set(CMAKE_EXE_LINKER_FLAGS_INIT -g0)
