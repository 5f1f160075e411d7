# Shared settings of the project's targets.

# The architecture as the version resource and the package name it.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(ZHID_ARCH_TEXT "32-bit")
else()
  set(ZHID_ARCH_TEXT "64-bit")
endif()

function(zhid_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
endfunction()

# Windows programs and the DLL carry their C and C++ runtime support inside: the DLL
# imports only system DLLs. No exception crosses the DLL's boundary (the walk's callback
# is called through host-compiled code of the header, see tools.hpp), so each module's
# own unwinder is enough, on 32-bit as well.
function(zhid_windows_runtime target)
  if(WIN32)
    target_link_options(${target} PRIVATE -static)
  endif()
endfunction()

# What ships is optimised and stripped; its debug information is split off into
# <file>.debug beside it (found through the file's debug link). Tests run the very file
# that ships.
function(zhid_strip_shipped target)
  if(NOT WIN32)
    return()
  endif()
  target_compile_options(${target} PRIVATE -g)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> $<TARGET_FILE:${target}>.debug
    COMMAND ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=$<TARGET_FILE:${target}>.debug
            $<TARGET_FILE:${target}>
    VERBATIM)
endfunction()
