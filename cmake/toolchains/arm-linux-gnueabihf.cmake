# 32-bit ARM Linux, hard-float ABI (ARMv7-A with VFPv3-D16, Debian's armhf), with
# Debian's cross compiler, run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(RAYSPHERE_TRIPLE arm-linux-gnueabihf)
set(RAYSPHERE_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-linux-cross.cmake)
