# Runs the checks of the online build settings over a table of roots and keys (cmake -P).
cmake_policy(SET CMP0007 NEW)
include(${CMAKE_CURRENT_LIST_DIR}/../../online/gjSettingsCheck.cmake)

set(failures 0)
# root | expected normalised root ("" = refused)
foreach(row
        "https://api.gamejolt.com|https://api.gamejolt.com"
        "https://api.gamejolt.com/|https://api.gamejolt.com"
        "https://api.example.org:8443//|https://api.example.org:8443"
        "http://127.0.0.1:8080|http://127.0.0.1:8080"
        "http://localhost/|http://localhost"
        "http://[::1]:9|http://[::1]:9"
        "http://127.0.0.1:1@elsewhere|"
        "https://user@api.gamejolt.com|"
        "http://example.com|"
        "http://127.0.0.10|"
        "https://api.gamejolt.com/api|"
        "ftp://127.0.0.1|")
    string(REPLACE "|" ";" fields "${row}")
    list(GET fields 0 root)
    list(GET fields 1 expected)
    gj_check_service_root("${root}" normalised error)
    if(NOT normalised STREQUAL expected OR (expected STREQUAL "" AND error STREQUAL ""))
        message(SEND_ERROR "root ${root}: got '${normalised}', expected '${expected}'")
        math(EXPR failures "${failures} + 1")
    endif()
endforeach()

# key | accepted
foreach(row
        "|1"
        "0123456789abcdef0123456789abcdef|1"
        "0123456789abcdef0123456789abcde|0"
        "0123456789abcdef0123456789abcdef0|0"
        "0123456789ABCDEF0123456789ABCDEF|0"
        "0123456789abcdef0123456789abcdeg|0")
    string(REPLACE "|" ";" fields "${row}")
    list(GET fields 0 key)
    list(GET fields 1 accepted)
    gj_check_private_key("${key}" error)
    if((accepted AND NOT error STREQUAL "") OR (NOT accepted AND error STREQUAL ""))
        message(SEND_ERROR "key '${key}': accepted should be ${accepted}, error '${error}'")
        math(EXPR failures "${failures} + 1")
    endif()
endforeach()

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} settings checks failed")
endif()
