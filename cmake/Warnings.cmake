# Warnings for our own targets; third-party sources get none of these. CI builds turn them into
# errors (scripts/test); users' builds only report them, so a newer compiler cannot stop a build.
option(FERROLITH_WERROR "Treat warnings in our own code as errors" OFF)

function(ferrolith_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
    -Wno-sign-conversion -Wnon-virtual-dtor -Woverloaded-virtual)
  if(FERROLITH_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
