# Shared settings of the project's targets.

function(zhid_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
endfunction()

# Windows programs and the DLL carry their C++ runtime inside. On 32-bit the DWARF
# unwinder must be one shared copy (libgcc_s_dw2-1.dll) for an exception of a host's
# callback to cross the DLL's frames; the 64-bit build unwinds through the platform's
# tables and is fully static.
function(zhid_windows_runtime target)
  if(NOT WIN32)
    return()
  endif()
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    target_link_options(${target} PRIVATE -static-libstdc++ -shared-libgcc)
  else()
    target_link_options(${target} PRIVATE -static)
  endif()
endfunction()

if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libgcc_s_dw2-1.dll
                  OUTPUT_VARIABLE ZHID_LIBGCC_DLL OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT EXISTS "${ZHID_LIBGCC_DLL}")
    file(GLOB ZHID_LIBGCC_DLL /usr/lib/gcc/i686-w64-mingw32/*-win32/libgcc_s_dw2-1.dll)
    list(GET ZHID_LIBGCC_DLL 0 ZHID_LIBGCC_DLL)
  endif()
  file(COPY ${ZHID_LIBGCC_DLL} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
  set(ZHID_LIBGCC_DLL ${ZHID_LIBGCC_DLL} CACHE INTERNAL "")
endif()
