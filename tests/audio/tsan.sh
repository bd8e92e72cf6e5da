#!/usr/bin/env bash
# The audio tests under ThreadSanitizer: builds test_audio alone with
# -fsanitize=thread in build-tsan/ and runs the mixer thread's tests (or the
# gtest filter given) there. Any report fails the run. Not part of ./test:
# the build takes minutes.
#   tests/audio/tsan.sh [GTEST_FILTER]      default: 'MixerThread.*'
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
filter=${1:-MixerThread.*}
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS=-fsanitize=thread -fno-omit-frame-pointer" \
  "-DCMAKE_C_FLAGS=-fsanitize=thread -fno-omit-frame-pointer" \
  "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread" ${launcher[@]+"${launcher[@]}"} >/dev/null
cmake --build build-tsan -j2 --target test_audio
# halt_on_error: the first race ends the run with a failure.
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
  build-tsan/bin/test_audio --gtest_filter="$filter"
