# Every library comes from Debian packages installed by scripts/install-deps.sh.
find_package(PkgConfig REQUIRED)
find_package(SDL2 REQUIRED CONFIG)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)

if(BRIMORA_TESTS)
  find_package(GTest REQUIRED)
endif()
if(BRIMORA_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()

find_package(CURL REQUIRED)
find_package(ZLIB REQUIRED)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(NETTLE REQUIRED IMPORTED_TARGET nettle)
pkg_check_modules(TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
find_package(PNG REQUIRED)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(SDL2_MIXER REQUIRED IMPORTED_TARGET SDL2_mixer)

# The studio's picture conversion only: OpenCV's core and imgproc modules (Debian ships
# no CMake or pkg-config files with just these two) and librsvg for SVG input.
find_path(OPENCV_INCLUDE_DIR opencv2/imgproc.hpp PATH_SUFFIXES opencv4 REQUIRED)
find_library(OPENCV_CORE_LIBRARY opencv_core REQUIRED)
find_library(OPENCV_IMGPROC_LIBRARY opencv_imgproc REQUIRED)
add_library(brimora_opencv INTERFACE)
target_include_directories(brimora_opencv SYSTEM INTERFACE ${OPENCV_INCLUDE_DIR})
target_link_libraries(brimora_opencv INTERFACE ${OPENCV_IMGPROC_LIBRARY} ${OPENCV_CORE_LIBRARY})
pkg_check_modules(RSVG REQUIRED IMPORTED_TARGET librsvg-2.0)

# A finished picture's time-lapse is an animated WebP; the demuxer reads one back in tests.
pkg_check_modules(WEBP REQUIRED IMPORTED_TARGET libwebp libwebpmux libwebpdemux)
