# Shared settings of the project's targets.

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
