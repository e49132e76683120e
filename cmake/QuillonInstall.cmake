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

# The static parts are C++: a program linked by the C compiler (a project(x C)) gets the C++ runtime
# from the package, as the libraries the C++ compiler adds beyond the C compiler's own (stdc++ and m
# with g++), and threads for the encoder's parse threads and the runtime's.
set(quillon_cxx_runtime ${CMAKE_CXX_IMPLICIT_LINK_LIBRARIES})
if(CMAKE_C_IMPLICIT_LINK_LIBRARIES)
  list(REMOVE_ITEM quillon_cxx_runtime ${CMAKE_C_IMPLICIT_LINK_LIBRARIES})
endif()
list(REMOVE_DUPLICATES quillon_cxx_runtime)
find_package(Threads REQUIRED)
target_link_libraries(quillon_platform INTERFACE
                      "$<INSTALL_INTERFACE:$<$<LINK_LANGUAGE:C>:${quillon_cxx_runtime}>>" Threads::Threads)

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

# quillon.pc names the prefix it is installed into (cmake --install --prefix included), as a clean
# absolute path: pkg-config prints it as it stands, and one relative to the .pc file would come out
# as .../lib/pkgconfig/../../include. A prefix moved later: pkgconf's --define-prefix.
set(quillon_pc_prefix "@quillon_install_prefix@")
configure_file(${PROJECT_SOURCE_DIR}/cmake/quillon.pc.in ${PROJECT_BINARY_DIR}/quillon.pc.in @ONLY)
install(CODE "
  get_filename_component(quillon_install_prefix \"\${CMAKE_INSTALL_PREFIX}\" ABSOLUTE)
  configure_file(\"${PROJECT_BINARY_DIR}/quillon.pc.in\" \"${PROJECT_BINARY_DIR}/installed/quillon.pc\" @ONLY)
")
install(FILES ${PROJECT_BINARY_DIR}/installed/quillon.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
