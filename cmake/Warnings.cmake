# Warnings for our own targets only; libraries' headers are included as system headers.
add_library(brimora_warnings INTERFACE)
target_compile_options(brimora_warnings INTERFACE -Wall -Wextra -Wpedantic -Wnon-virtual-dtor
  # gcc's -Wshadow=local; clang's nearest is -Wshadow-uncaptured-local.
  $<IF:$<CXX_COMPILER_ID:GNU>,-Wshadow=local,-Wshadow-uncaptured-local>)
if(BRIMORA_WERROR)
  target_compile_options(brimora_warnings INTERFACE -Werror)
endif()

if(BRIMORA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  # clang before 16 cannot emit the function-type check for a coroutine's split parts
  # ("Cannot represent a difference across sections"), and the code is full of coroutines.
  add_compile_options($<$<AND:$<CXX_COMPILER_ID:Clang>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,16>>:-fno-sanitize=function>)
  add_link_options(-fsanitize=address,undefined)
endif()
