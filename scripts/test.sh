#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in a plain build, once with
# AddressSanitizer and UndefinedBehaviorSanitizer. Both runs happen whatever the first one
# finds; the exit status is 1 when a test failed in either.
set -euo pipefail
src=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$src/scripts/install-deps.sh" --tests
jobs=$(nproc)
failed=()

cmake -S "$src" -B "$src/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$src/build" -j "$jobs"
(cd "$src/build" && ctest --output-on-failure -j "$jobs") || failed+=("the plain build")

cmake -S "$src" -B "$src/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMBP_SANITIZE=ON
cmake --build "$src/build-asan" -j "$jobs"
(cd "$src/build-asan" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --output-on-failure -j "$jobs" -LE nosan) || failed+=("the sanitizer build")

if [[ ${#failed[@]} -gt 0 ]]; then
    printf -v which '%s and ' "${failed[@]}"
    echo "test.sh: tests failed in ${which% and }" >&2
    exit 1
fi
echo "test.sh: every test passed in both builds"
