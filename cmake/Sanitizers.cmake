if(FERROLITH_SANITIZE)
  add_compile_options(-fsanitize=${FERROLITH_SANITIZE} -fno-omit-frame-pointer -g1)
  add_link_options(-fsanitize=${FERROLITH_SANITIZE})
endif()
