# What `cmake --install` puts under the prefix: the libraries with their
# headers, the tool, and the CMake package that find_package(xktlang) reads.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(XKT_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/xktlang)

get_property(xkt_libraries GLOBAL PROPERTY XKT_LIBRARIES)
install(TARGETS ${xkt_libraries} EXPORT xktlangTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/xktlang)
install(EXPORT xktlangTargets NAMESPACE xkt:: DESTINATION ${XKT_PACKAGE_DIR})
if(XKT_BUILD_TOOL)
  install(TARGETS xktlang RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# The program that runs the drawing commands for xktlang, where it finds it.
if(TARGET xktlang-draw)
  install(TARGETS xktlang-draw RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/xktlang)
endif()

configure_package_config_file(cmake/xktlangConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/xktlangConfig.cmake INSTALL_DESTINATION ${XKT_PACKAGE_DIR})
# 1.x: any 1.y release satisfies a request for 1.x with x <= y.
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/xktlangConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/xktlangConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/xktlangConfigVersion.cmake DESTINATION ${XKT_PACKAGE_DIR})
