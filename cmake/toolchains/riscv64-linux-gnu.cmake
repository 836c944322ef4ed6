# 64-bit RISC-V Linux (RV64GC) with Debian's cross compiler, run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(RAYSPHERE_TRIPLE riscv64-linux-gnu)
set(RAYSPHERE_QEMU qemu-riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-linux-cross.cmake)
