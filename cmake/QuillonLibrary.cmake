# The library as users link it: libquillon.so.1 (quillon.dll with its import library libquillon.dll.a
# on Windows) and the static libquillon.a, each holding the reader, the encoder, the writer and the
# platform layer under them. Both are made from the same objects as this tree's static libraries,
# which are compiled position-independent and with hidden visibility for it: only what the headers
# mark QUILLON_API is exported.
set(quillon_library_parts quillon_cpu quillon_platform quillon_format quillon_decoder quillon_archive_input quillon_reader)
if(TARGET quillon_encoder)
  list(APPEND quillon_library_parts quillon_encoder quillon_writer)
endif()
foreach(part ${quillon_library_parts})
  set_target_properties(${part} PROPERTIES POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden
                                           C_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_compile_definitions(${part} PRIVATE QUILLON_BUILDING_LIBRARY)
endforeach()

# The shared library has no code of its own.
file(WRITE ${PROJECT_BINARY_DIR}/quillon_shared.cpp "// The shared library is the static libraries' objects.\n")
add_library(quillon_shared SHARED ${PROJECT_BINARY_DIR}/quillon_shared.cpp)
# Every object of the parts, by file: linking the targets would bring their dependencies in a second
# time without --whole-archive, which CMake refuses.
set(quillon_part_files "")
foreach(part ${quillon_library_parts})
  list(APPEND quillon_part_files $<TARGET_FILE:${part}>)
endforeach()
target_link_libraries(quillon_shared PRIVATE -Wl,--whole-archive ${quillon_part_files} -Wl,--no-whole-archive)
add_dependencies(quillon_shared ${quillon_library_parts})
find_package(Threads REQUIRED)
target_link_libraries(quillon_shared PRIVATE Threads::Threads)
target_include_directories(quillon_shared INTERFACE $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
                           $<INSTALL_INTERFACE:include>)
set_target_properties(quillon_shared PROPERTIES OUTPUT_NAME quillon VERSION ${PROJECT_VERSION}
                      SOVERSION ${PROJECT_VERSION_MAJOR} EXPORT_NAME shared)
if(WIN32)
  # quillon.dll with libquillon.dll.a; the C++ and thread runtimes linked in, so that it needs no
  # MinGW DLL beside it.
  set_target_properties(quillon_shared PROPERTIES PREFIX "" IMPORT_PREFIX "lib")
  target_link_options(quillon_shared PRIVATE -static -static-libgcc -static-libstdc++)
else()
  target_link_options(quillon_shared PRIVATE "LINKER:--version-script=${PROJECT_SOURCE_DIR}/cmake/quillon.map"
                      "LINKER:--no-undefined")
  set_property(TARGET quillon_shared APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/quillon.map)
endif()
add_library(Quillon::shared ALIAS quillon_shared)

# libquillon.a: the parts joined into one archive (an ar script), for pkg-config's -lquillon in a
# static link.
set(quillon_static_file ${PROJECT_BINARY_DIR}/libquillon.a)
set(quillon_mri "CREATE ${quillon_static_file}\n")
foreach(part ${quillon_library_parts})
  string(APPEND quillon_mri "ADDLIB $<TARGET_FILE:${part}>\n")
endforeach()
string(APPEND quillon_mri "SAVE\nEND\n")
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/libquillon.mri CONTENT "${quillon_mri}")
add_custom_command(OUTPUT ${quillon_static_file}
                   COMMAND ${CMAKE_COMMAND} -E rm -f ${quillon_static_file}
                   COMMAND ${CMAKE_AR} -M < ${PROJECT_BINARY_DIR}/libquillon.mri
                   DEPENDS ${quillon_library_parts} ${quillon_part_files} ${PROJECT_BINARY_DIR}/libquillon.mri
                   COMMENT "Joining the static libraries into libquillon.a")
add_custom_target(quillon_static ALL DEPENDS ${quillon_static_file})
