# 64-bit ARM Linux with Debian's cross compiler, run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(RAYSPHERE_TRIPLE aarch64-linux-gnu)
set(RAYSPHERE_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-linux-cross.cmake)
