# cmake -DCONTENT=<content tree> -P PrecompressConfig.cmake
# Writes "<file>.dat.gz" beside each plain configuration data file in config-plain/: the gzip
# copy the content tool wrote into config/ under the plain name, so that a web server sends
# precompressed bytes as such (nginx's gzip_static) instead of compressing per request.
if(NOT IS_DIRECTORY "${CONTENT}/config" OR NOT IS_DIRECTORY "${CONTENT}/config-plain")
  message(FATAL_ERROR "${CONTENT} holds no config/ and config-plain/ trees")
endif()
file(GLOB_RECURSE packed RELATIVE "${CONTENT}/config" "${CONTENT}/config/*.dat")
foreach(file IN LISTS packed)
  if(NOT EXISTS "${CONTENT}/config-plain/${file}")
    message(FATAL_ERROR "config/${file} has no plain copy in config-plain/")
  endif()
  file(COPY_FILE "${CONTENT}/config/${file}" "${CONTENT}/config-plain/${file}.gz" ONLY_IF_DIFFERENT)
endforeach()
