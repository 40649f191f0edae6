# Warnings, build switches and sanitizers shared by every target.
add_compile_options(-Wall -Wextra)
add_compile_definitions($<$<CONFIG:Debug>:_CORE_DEBUG_>)

if(VELLUNOR_SANITIZE)
    add_compile_options(-fsanitize=${VELLUNOR_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${VELLUNOR_SANITIZE})
    # GCC's flow analysis sees through the sanitizers' instrumentation poorly and warns of
    # uninitialised members inside the standard library (std::regex's std::function) that the
    # plain build, which keeps the warning, proves fine.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        add_compile_options(-Wno-maybe-uninitialized)
    endif()
endif()

# Fuzz builds instrument every library for coverage and check memory with AddressSanitizer.
if(VELLUNOR_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# The Windows build (mingw-w64): the reentrant localtime_r on request, and the compiler's own
# runtime linked in, so the game folder needs only the libraries' DLLs.
if(WIN32)
    add_compile_definitions(_POSIX_THREAD_SAFE_FUNCTIONS=200112L)
    add_link_options(-static-libgcc -static-libstdc++ -Wl,-Bstatic,--whole-archive,-lwinpthread,--no-whole-archive,-Bdynamic)
endif()
