# The C# and Pascal hosts of the Windows builds (bindings/, their examples and tests):
# mono's mcs and Free Pascal from Debian, the Windows .NET runtime and Free Pascal's
# Windows RTL cached under build/cache by tools/setup.sh. For the tests only: nothing of
# these ships.
set(ZHID_TOOLS_CACHE ${PROJECT_SOURCE_DIR}/build/cache CACHE PATH
    "Where tools/setup.sh caches the .NET runtime and Free Pascal's Windows RTL")
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(ZHID_DOTNET ${ZHID_TOOLS_CACHE}/dotnet/win-ia32/package/dotnet.exe)
  set(ZHID_FPC ${ZHID_TOOLS_CACHE}/fpc/ppcross386 -Twin32 -Fu${ZHID_TOOLS_CACHE}/fpc/units/i386-win32)
else()
  set(ZHID_DOTNET ${ZHID_TOOLS_CACHE}/dotnet/win-x64/package/dotnet.exe)
  set(ZHID_FPC ppcx64 -Twin64 -Fu${ZHID_TOOLS_CACHE}/fpc/units/x86_64-win64)
endif()
find_program(ZHID_MCS mcs)
list(GET ZHID_FPC 0 fpc_compiler)
find_program(ZHID_FPC_COMPILER ${fpc_compiler})
set(ZHID_HAVE_CSHARP OFF)
if(ZHID_MCS AND EXISTS ${ZHID_DOTNET})
  set(ZHID_HAVE_CSHARP ON)
endif()
set(ZHID_HAVE_PASCAL OFF)
if(ZHID_FPC_COMPILER AND EXISTS ${ZHID_TOOLS_CACHE}/fpc/.done)
  set(ZHID_HAVE_PASCAL ON)
endif()

# zhid_csharp_program(<target> <name> <source>...): bin/<name>.dll, a platform-neutral
# assembly of the sources with bindings/csharp/Zhid.cs, and its runtime configuration,
# beside zhid.dll; the .NET runtime of the build's architecture runs it.
function(zhid_csharp_program target name)
  set(out ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${name}.dll)
  configure_file(${PROJECT_SOURCE_DIR}/examples/csharp/HidExample.runtimeconfig.json
                 ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${name}.runtimeconfig.json COPYONLY)
  set(sources ${PROJECT_SOURCE_DIR}/bindings/csharp/Zhid.cs)
  foreach(source IN LISTS ARGN)
    get_filename_component(source ${source} ABSOLUTE)
    list(APPEND sources ${source})
  endforeach()
  add_custom_command(OUTPUT ${out}
    COMMAND ${ZHID_MCS} -nologo -warnaserror+ -target:exe -out:${out} ${sources}
    DEPENDS ${sources}
    COMMENT "C# ${name} (mcs)"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${out})
endfunction()

# zhid_pascal_program(<target> <name> <source>): bin/<name>.exe of the program source with
# bindings/pascal/zhid.pas, by Free Pascal for the build's architecture (it assembles and
# links Windows programs itself).
function(zhid_pascal_program target name source)
  set(out ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${name}.exe)
  set(units ${CMAKE_CURRENT_BINARY_DIR}/${name}-units)
  file(MAKE_DIRECTORY ${units})
  get_filename_component(source ${source} ABSOLUTE)
  add_custom_command(OUTPUT ${out}
    COMMAND ${ZHID_FPC} -n -Sew -vew -Fu${PROJECT_SOURCE_DIR}/bindings/pascal -FU${units} -o${out} ${source}
    DEPENDS ${PROJECT_SOURCE_DIR}/bindings/pascal/zhid.pas ${source}
    COMMENT "Pascal ${name} (Free Pascal)"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${out})
endfunction()

# A tool that setup did not provide fails the test that needs it, saying so.
function(zhid_binding_missing test what)
  add_test(NAME ${test} COMMAND sh -c "echo '${what} is missing: run tools/setup.sh, then configure again'; exit 1")
endfunction()
