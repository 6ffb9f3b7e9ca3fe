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
