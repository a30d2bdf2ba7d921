#!/bin/sh
# Runs every test: the C++ core (GoogleTest through ctest), the core tests
# again under AddressSanitizer and UndefinedBehaviorSanitizer, a compile of
# the module under UndefinedBehaviorSanitizer, the module (pytest) on the
# free-threaded build, then the package on an ordinary CPython, then the wheel.
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh
BIN=.venv/bin
NINJA="-G Ninja -DCMAKE_MAKE_PROGRAM=$(pwd)/$BIN/ninja"
$BIN/cmake -S . -B build/cpp $NINJA -DQUORVEL_BUILD_TESTS=ON -DQUORVEL_BUILD_PYTHON=OFF >/dev/null
$BIN/cmake --build build/cpp
$BIN/ctest --test-dir build/cpp --output-on-failure -j2

# Sanitizers: -O1 without link-time optimisation (a Debug build type), every
# report fatal.
SANITIZE="-fsanitize=address,undefined -fno-sanitize-recover=all"
$BIN/cmake -S . -B build/asan $NINJA -DQUORVEL_BUILD_TESTS=ON -DQUORVEL_BUILD_PYTHON=OFF -DCMAKE_BUILD_TYPE=Debug \
  "-DCMAKE_CXX_FLAGS=-O1 -fno-omit-frame-pointer $SANITIZE" "-DCMAKE_EXE_LINKER_FLAGS=$SANITIZE" >/dev/null
$BIN/cmake --build build/asan
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  build/asan/core/tests/quorvel_core_tests --gtest_brief=1
# The module's sources must stay constant-evaluable and warning-free with
# UBSan instrumentation (a compile check; the tests run on the release build).
$BIN/cmake -S . -B build/ubsan-module $NINJA -DQUORVEL_BUILD_PYTHON=ON -DCMAKE_BUILD_TYPE=Debug \
  "-DCMAKE_CXX_FLAGS=-O1 -fsanitize=undefined" -DPython_EXECUTABLE="$(pwd)/$BIN/python" >/dev/null
$BIN/cmake --build build/ubsan-module --target _engine

$BIN/python -m pytest -q python/tests "$@"
# The package as users install it: on the machine's ordinary CPython with
# `pip install .`, and as a self-contained manylinux wheel.
sh scripts/test_ordinary.sh
sh scripts/check_wheel.sh
