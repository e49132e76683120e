# Run after the launcher is copied for qarc disc: says how large the copy is against the 256 KiB it
# is meant to fit in; with -DREQUIRE_FIT=ON (the test of it) a larger one is an error.
#   cmake -DLAUNCHER=path [-DREQUIRE_FIT=ON] -P launcher_size.cmake
file(SIZE "${LAUNCHER}" bytes)
math(EXPR kib "(${bytes} + 1023) / 1024")
if(bytes GREATER 262144)
  set(text "launcher for qarc disc: ${LAUNCHER}: ${bytes} bytes (${kib} KiB), more than 256 KiB")
  if(REQUIRE_FIT)
    message(FATAL_ERROR "${text}")
  endif()
  message(STATUS "${text}")
else()
  message(STATUS "launcher for qarc disc: ${LAUNCHER}: ${bytes} bytes (${kib} KiB)")
endif()
