# The installed package: the shared library (libquillon.so.1; quillon.dll and libquillon.dll.a) and the
# static one (libquillon.a), the parts' static libraries, the public headers (quillon/ and the C
# headers beside it), a CMake package (find_package(Quillon CONFIG) gives Quillon::shared, and the
# static Quillon::reader, Quillon::encoder and Quillon::writer) and a pkg-config file (quillon).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(quillon_reader_libraries quillon_reader quillon_archive_input quillon_format quillon_decoder quillon_platform quillon_cpu)
set(quillon_installed_libraries ${quillon_reader_libraries})
if(TARGET quillon_encoder)
  list(APPEND quillon_installed_libraries quillon_encoder quillon_writer)
  set_target_properties(quillon_encoder PROPERTIES EXPORT_NAME encoder)
  set_target_properties(quillon_writer PROPERTIES EXPORT_NAME writer)
endif()
set_target_properties(quillon_reader PROPERTIES EXPORT_NAME reader)
foreach(lib quillon_decoder quillon_archive_input quillon_format quillon_platform quillon_cpu)
  string(REPLACE "quillon_" "" short ${lib})
  set_target_properties(${lib} PROPERTIES EXPORT_NAME ${short})
endforeach()
add_library(Quillon::reader ALIAS quillon_reader)
if(TARGET quillon_encoder)
  add_library(Quillon::encoder ALIAS quillon_encoder)
  add_library(Quillon::writer ALIAS quillon_writer)
endif()

install(TARGETS ${quillon_installed_libraries} quillon_shared EXPORT QuillonTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${quillon_static_file} DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} FILES_MATCHING PATTERN "*.h")
if(TARGET quillon_encoder)
  install(FILES ${PROJECT_SOURCE_DIR}/encoder/archive_encoder.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quillon
          RENAME encoder.h)
endif()
install(EXPORT QuillonTargets NAMESPACE Quillon:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Quillon)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/QuillonConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/QuillonConfig.cmake
                              INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Quillon)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/QuillonConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/QuillonConfig.cmake ${PROJECT_BINARY_DIR}/QuillonConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Quillon)

# The way from the .pc file up to the prefix, as many steps as the library directory has parts
# (lib/x86_64-linux-gnu/pkgconfig is three below it).
file(RELATIVE_PATH quillon_pc_to_prefix /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(${PROJECT_SOURCE_DIR}/cmake/quillon.pc.in ${PROJECT_BINARY_DIR}/quillon.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/quillon.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
