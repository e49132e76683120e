# Run after the launcher is copied for qarc disc: says how large the copy is against the 256 KiB it
# is meant to fit in.  cmake -DLAUNCHER=path -P launcher_size.cmake
file(SIZE "${LAUNCHER}" bytes)
math(EXPR kib "(${bytes} + 1023) / 1024")
if(bytes GREATER 262144)
  message(STATUS "launcher for qarc disc: ${LAUNCHER}: ${bytes} bytes (${kib} KiB), more than 256 KiB")
else()
  message(STATUS "launcher for qarc disc: ${LAUNCHER}: ${bytes} bytes (${kib} KiB)")
endif()
