#!/usr/bin/env bash
# Builds every fuzz target (fuzz/*_fuzz.cpp) with clang++ in build-fuzz and
# runs each for SECONDS seconds from its seed corpus fuzz/corpus/<target>/.
# Inputs the fuzzer finds go to build-fuzz/corpus/<target>/, crashes to
# build-fuzz/artifacts/<target>/; the seed corpus itself is never written.
# Usage: bash fuzz/run.sh [SECONDS]   (default 30)
set -euo pipefail

seconds=${1:-30}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build-fuzz"

cmake -S "$root/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"

status=0
for source in "$root"/fuzz/*_fuzz.cpp; do
    name=$(basename "$source" .cpp)
    seeds="$root/fuzz/corpus/$name"
    found="$build/corpus/$name"
    artifacts="$build/artifacts/$name/"
    mkdir -p "$seeds" "$found" "$artifacts"
    echo "== $name: ${seconds}s"
    if ! "$build/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
        -artifact_prefix="$artifacts" "$found" "$seeds"; then
        echo "== $name FAILED (see $artifacts)" >&2
        status=1
    fi
done
exit $status
