# 64-bit IBM Z Linux, big-endian, with Debian's cross compiler, run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(RAYSPHERE_TRIPLE s390x-linux-gnu)
set(RAYSPHERE_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-linux-cross.cmake)
