# 64-bit little-endian POWER Linux with Debian's cross compiler, run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(RAYSPHERE_TRIPLE powerpc64le-linux-gnu)
set(RAYSPHERE_QEMU qemu-ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/debian-linux-cross.cmake)
