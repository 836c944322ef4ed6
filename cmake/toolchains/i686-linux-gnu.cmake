# 32-bit x86 Linux with Debian's cross compiler, run under qemu-user.  The
# project adds -msse2 -mfpmath=sse for this processor.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(RAYSPHERE_TRIPLE i686-linux-gnu)
set(RAYSPHERE_QEMU qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/debian-linux-cross.cmake)
