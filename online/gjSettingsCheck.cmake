# Checks of the online client's build settings, kept apart so that a test can run them alone.

# The user token travels in request URLs, so the root must be HTTPS, or plain HTTP to a loopback
# test server on this machine. A trailing slash is dropped, since requests are signed over the
# exact URL sent. Sets <out> to the normalised root, or to "" with <error> set.
function(gj_check_service_root root out error)
    string(REGEX REPLACE "/+$" "" normalised "${root}")
    if(normalised MATCHES "^https://[A-Za-z0-9.-]+(:[0-9]+)?$" OR normalised MATCHES "^http://(127\\.0\\.0\\.1|localhost|\\[::1\\])(:[0-9]+)?$")
        set(${out} "${normalised}" PARENT_SCOPE)
        set(${error} "" PARENT_SCOPE)
    else()
        set(${out} "" PARENT_SCOPE)
        set(${error} "GJ_SERVICE_ROOT must be https:// and a host (and port), or http:// to 127.0.0.1, localhost or [::1], without a path or user: ${root}" PARENT_SCOPE)
    endif()
endfunction()

# Empty (no key: requests fail cleanly) or exactly 32 lowercase hexadecimal digits.
function(gj_check_private_key key error)
    string(LENGTH "${key}" length)
    if(key STREQUAL "" OR (key MATCHES "^[0-9a-f]+$" AND length EQUAL 32))
        set(${error} "" PARENT_SCOPE)
    else()
        set(${error} "GJ_PRIVATE_KEY must be 32 lowercase hexadecimal digits" PARENT_SCOPE)
    endif()
endfunction()
