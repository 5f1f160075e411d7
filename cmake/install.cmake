# What `cmake --install` puts in place, the layout of the release zips as well:
#   bin/      zhid.dll and the shipped programs, with the notice of the usb.ids names
#             that zhid.exe carries
#   lib/      libzhid.dll.a (mingw-w64) and the same as libzhid.a (what -static finds),
#             zhid.lib (Visual C++, lld-link), zhid.def,
#             cmake/zhid/ (the CMake package), pkgconfig/zhid.pc
#   include/  zhid/*
#   vhid/     the virtual-device tool, driver and INF, for trying hosts under Wine
#   examples/ the READMEs' programs and their devices (examples/CMakeLists.txt)
#   bindings/ the other languages' declarations of the flat interface
#   LICENSE, README.md
include(CMakePackageConfigHelpers)

install(TARGETS zhid RUNTIME DESTINATION bin ARCHIVE DESTINATION lib)
# Under -static, ld looks for libzhid.a and then zhid.lib, never libzhid.dll.a; zhid.lib
# has only the flat names, so class hosts need the mingw import library under that name.
install(FILES $<TARGET_LINKER_FILE:zhid> DESTINATION lib RENAME libzhid.a)
install(FILES ${ZHID_MSVC_IMPLIB} ${PROJECT_SOURCE_DIR}/src/flat/zhid.def DESTINATION lib)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/zhid DESTINATION include)
install(FILES ${ZHID_GENERATED_INCLUDE}/zhid/version.h DESTINATION include/zhid)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/bindings/ DESTINATION bindings PATTERN __pycache__ EXCLUDE)

set(package_dir ${PROJECT_BINARY_DIR}/package)
configure_file(${CMAKE_CURRENT_LIST_DIR}/package/zhidConfig.cmake.in
               ${package_dir}/zhidConfig.cmake @ONLY)
write_basic_package_version_file(${package_dir}/zhidConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${package_dir}/zhidConfig.cmake ${package_dir}/zhidConfigVersion.cmake
        DESTINATION lib/cmake/zhid)
configure_file(${CMAKE_CURRENT_LIST_DIR}/package/zhid.pc.in ${package_dir}/zhid.pc @ONLY)
install(FILES ${package_dir}/zhid.pc DESTINATION lib/pkgconfig)

# Programs that ship beside the DLL, where this build has them: add new ones here.
set(ZHID_SHIPPED_PROGRAMS zhid-tool)  # zhid-tool: zhid.exe
foreach(program IN LISTS ZHID_SHIPPED_PROGRAMS)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION bin)
  endif()
endforeach()
install(FILES ${ZHID_USB_IDS_NOTICE} DESTINATION bin)

# The virtual devices install themselves into vhid/ (vhid/CMakeLists.txt).

# The release zip's name, for tools/dist.sh.
file(WRITE ${package_dir}/dist-name.txt "zhid-${PROJECT_VERSION}-${ZHID_WINEARCH}\n")
