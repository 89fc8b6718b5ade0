# Warnings for our own targets; third-party sources get none of these. CI builds turn them into
# errors (scripts/test); users' builds only report them, so a newer compiler cannot stop a build.
option(FERROLITH_WERROR "Treat warnings in our own code as errors" OFF)

function(ferrolith_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
    -Wno-sign-conversion -Wnon-virtual-dtor -Woverloaded-virtual)
  # GCC notes every function that passes a 32- or 64-byte vector by value in a unit built without
  # AVX ("the ABI for passing parameters with 32-byte alignment has changed in GCC 4.6"). Our
  # vector paths pass them only between functions of one unit, never across a library's
  # interface, so the note tells nothing and would bury real warnings.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-psabi>)
  if(FERROLITH_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
