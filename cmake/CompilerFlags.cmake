# Warnings, build switches and sanitizers shared by every target.
add_compile_options(-Wall -Wextra)
add_compile_definitions($<$<CONFIG:Debug>:_CORE_DEBUG_>)

if(VELLUNOR_SANITIZE)
    add_compile_options(-fsanitize=${VELLUNOR_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${VELLUNOR_SANITIZE})
endif()

# Fuzz builds instrument every library for coverage and check memory with AddressSanitizer.
if(VELLUNOR_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
