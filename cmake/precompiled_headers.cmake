# Most of the time a fresh build takes goes into parsing the same large headers again in every
# file (the JSON library, the HTTP library, wxWidgets, GoogleTest). Each target below parses them
# once into a precompiled header that its files load instead. The header sets live in pch/; each
# marks itself a system header, so that a precompiled wxWidgets warns no more than an included one.
option(GLIMMERFEN_PCH "Precompile the large headers each target's files share" ON)

set(GLIMMERFEN_PCH_DIR "${CMAKE_CURRENT_LIST_DIR}/pch")

# glimmerfen_precompile(TARGET SET...): SET is a file of pch/ without its .h (standard_headers,
# json_headers, http_headers, wx_headers, gtest_headers).
function(glimmerfen_precompile target)
    if(NOT GLIMMERFEN_PCH)
        return()
    endif()
    set(sets ${ARGN})
    if(WIN32)
        # On Windows the HTTP library brings in windows.h, whose macros (DELETE, ERROR, min …)
        # would reach every file of the target rather than the few that include the library.
        list(REMOVE_ITEM sets http_headers)
    endif()
    set(headers)
    foreach(set IN LISTS sets)
        list(APPEND headers "${GLIMMERFEN_PCH_DIR}/${set}.h")
    endforeach()
    target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
