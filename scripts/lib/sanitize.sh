# Sourced by scripts/test and scripts/fuzz-records: how the sanitizer build is configured.
# -Og with line tables only: the sanitizers make -O2 -g builds several times slower to
# compile, and their reports need no more than function names and lines. Assertions on.
# Test code goes unoptimised there (KV_SANITIZE_TEST_CODE_FLAGS), and so does the product but
# for the readers and the offline store, where the tests and fuzzers spend their time
# (KV_SANITIZE_PRODUCT_CODE_FLAGS, KV_SANITIZE_OPTIMISED_LAYERS: cmake/KvLayers.cmake).
# With clang (installed by install-deps) the same build carries the fuzz drivers: its layers
# are compiled once for the headless tests and the fuzzers alike. KV_SANITIZE_CXX names
# another compiler (g++ builds the tests without the drivers).
kv_sanitize_cxx=${KV_SANITIZE_CXX:-$(command -v clang++ || command -v g++)}
kv_sanitize_configure=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-Og -g1"
                       -DKV_SANITIZE=ON -DKV_HEADLESS_ONLY=ON -DKV_BUILD_BENCH=OFF
                       -DCMAKE_CXX_COMPILER="$kv_sanitize_cxx")
kv_sanitize_fuzz=0
case "$(basename "$kv_sanitize_cxx")" in
  clang++*) kv_sanitize_fuzz=1; kv_sanitize_configure+=(-DKV_FUZZ=ON) ;;
  *) kv_sanitize_configure+=(-DKV_FUZZ=OFF) ;;
esac

# kv_sanitize_fresh <build folder>: a folder made by another compiler starts again (CMake
# keeps the compiler of a folder's first configuration).
kv_sanitize_fresh() {
  local cache="$1/CMakeCache.txt" was
  [ -f "$cache" ] || return 0
  was=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$cache")
  if [ -n "$was" ] && [ "$(readlink -f "$was")" != "$(readlink -f "$kv_sanitize_cxx")" ]; then
    rm -rf "$1"
  fi
}
