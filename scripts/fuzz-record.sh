#!/bin/sh
# Fuzzes the record file reader with libFuzzer (Debian's clang and libclang-rt-14-dev, which
# scripts/install-deps.sh --fuzz installs when they are missing).
#
#   scripts/fuzz-record.sh [seconds]        default: 60
#
# Configures a clang build with -DMBP_FUZZ=ON in build-fuzz/, builds record_reader_fuzz,
# writes a seed corpus of stored-file lines to build-fuzz/corpus/record/ and runs the fuzzer
# for the given time. New inputs stay in the corpus for the next run; a crashing input is
# saved in build-fuzz/artifacts/ and the script exits non-zero.
set -eu

seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" --fuzz
build=$root/build-fuzz
corpus=$build/corpus/record
artifacts=$build/artifacts

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMBP_FUZZ=ON -DBUILD_TESTING=OFF
cmake --build "$build" --target record_reader_fuzz

mkdir -p "$corpus" "$artifacts"
seed() { printf -- "$2" >"$corpus/seed-$1"; }
seed window-position '4710,3360\r\n'
seed window-negative '-1200,-15\r\n'
seed daily-memo '"milk, eggs\r\ndentist at 3, bring card"\r\n'
seed daily-japanese '"\223\372\202\314\227\134\222\350"\r\n' # 日の予定
seed todo '#2005-07-12#,"call Aoki, 10:00"\r\n'
seed todo-early-date '#2005-07-02#,""\r\n'
seed empty-text '""\r\n'
seed doubled-quote '"say ""hi"""\r\n'
seed lone-line-ends '4710\r3360\n,x'

# Every input is written to a file and read back; on tmpfs the syncs of each save cost nothing.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    export TMPDIR=/dev/shm
fi

fuzzer=$(find "$build" -name record_reader_fuzz -type f -perm -u+x | head -n 1)
exec "$fuzzer" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "$corpus"
