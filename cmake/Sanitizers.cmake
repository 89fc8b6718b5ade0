if(FERROLITH_SANITIZE)
  add_compile_options(-fsanitize=${FERROLITH_SANITIZE} -fno-omit-frame-pointer -g1)
  add_link_options(-fsanitize=${FERROLITH_SANITIZE})
endif()
# Clang stops constant evaluation far earlier than GCC; the parameter table is checked at compile
# time in loops longer than its default allows.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fconstexpr-steps=100000000>)
endif()
