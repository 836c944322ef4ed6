# WebAssembly (wasm32) with Debian's emscripten, for JavaScript: the web preset
# builds an ES module for browsers and node, whose link options are its own
# (web/CMakeLists.txt).  Nothing here is for programs run under node.
include(${CMAKE_CURRENT_LIST_DIR}/emscripten.cmake)

# -g0: no debug information in the module.
set(CMAKE_EXE_LINKER_FLAGS_INIT -g0)

# WebAssembly SIMD128 (node 16.4 and every current browser): Highway's WASM
# target for the batch routines and the tree, with the same bits as the
# native builds' lanes; Highway compiles no other target for WebAssembly,
# since a module with SIMD128 in it runs only where SIMD128 is.
set(CMAKE_CXX_FLAGS_INIT -msimd128)
