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
