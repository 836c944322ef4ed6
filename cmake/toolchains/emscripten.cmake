# Shared by the emscripten toolchains: Debian's emscripten for wasm32.  The
# including file sets the flags its programs or modules link with.

# Emscripten's own default processor is x86, which would give wasm the x86
# options of cmake/numerics.cmake.
set(EMSCRIPTEN_SYSTEM_PROCESSOR wasm32)
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# em++ runs node at link time and needs Debian's node modules (acorn).
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
