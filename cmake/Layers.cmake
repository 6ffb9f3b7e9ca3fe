# One library per layer folder. Its include path shows only its own folder and those of the
# libraries it links, each through a directory of its own that links to the folder: an
# include of a folder the layer does not link fails to compile, so the dependency order in
# the README is the build's, not a convention.
#
#   brimora_layer(<target> <root> <folder> [PUBLIC libs...] [PRIVATE libs...])
#
# builds <root>/<folder>/**/*.cpp, less the files listed in BRIMORA_LAYER_EXCLUDE.
function(brimora_layer target root folder)
  cmake_parse_arguments(LAYER "" "" "PUBLIC;PRIVATE" ${ARGN})
  set(source ${PROJECT_SOURCE_DIR}/${root}/${folder})
  set(stage ${CMAKE_BINARY_DIR}/layers/${target})
  file(MAKE_DIRECTORY ${stage}/${root})
  if(NOT EXISTS ${stage}/${root}/${folder})
    file(CREATE_LINK ${source} ${stage}/${root}/${folder} SYMBOLIC)
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${source}/*.cpp)
  if(BRIMORA_LAYER_EXCLUDE)
    list(REMOVE_ITEM sources ${BRIMORA_LAYER_EXCLUDE})
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${stage})
  target_link_libraries(${target} PUBLIC ${LAYER_PUBLIC} PRIVATE brimora_warnings ${LAYER_PRIVATE})
  # For the link check of the tests, which holds each layer to the same order.
  set_property(GLOBAL APPEND PROPERTY BRIMORA_LAYERS ${target})
endfunction()
