include(CMakePackageConfigHelpers)
include(GNUInstallDirs)

set(package_directory ${CMAKE_INSTALL_LIBDIR}/cmake/mivu)

install(TARGETS mivu EXPORT mivu INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/mivu TYPE INCLUDE)

install(EXPORT mivu NAMESPACE mivu:: FILE mivu-config.cmake DESTINATION ${package_directory})
write_basic_package_version_file(mivu-config-version.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/mivu-config-version.cmake DESTINATION ${package_directory})

# Relative to mivu.pc, so that it holds for whichever prefix is given at install time.
file(RELATIVE_PATH pc_includedir ${CMAKE_INSTALL_FULL_LIBDIR} ${CMAKE_INSTALL_FULL_INCLUDEDIR})
configure_file(cmake/mivu.pc.in mivu.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/mivu.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
