# Floating-point options every raysphere target is compiled with, the tests'
# own arithmetic included.  They apply to this project's directories only.

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    # No multiply-add fusion: a fused a*b+c rounds once where the code rounds twice
    # (the library's products are exact in double; the tests' need not be).
    add_compile_options(-ffp-contract=off)

    # 32-bit x86 defaults to x87 arithmetic, which rounds to 80 bits first.
    if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86|X86|AMD64|x86_64)$")
        add_compile_options(-msse2 -mfpmath=sse)
    endif()
elseif(MSVC)
    add_compile_options(/fp:precise)
endif()
