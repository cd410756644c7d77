#!/usr/bin/env bash
# Builds and runs the scale benchmark (10 000, 100 000 and 1 000 000 words per language unless
# told otherwise, and the growth up to 3 000 000); prints its tables and writes them to
# bench-results.md. Options go to lexandor-bench (see bench/README.md), e.g.
#   ./bench.sh --sizes 1000000 --growth 0 --repeat 20
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

"$here/tools/ensure-packages.sh"
cmake -S "$here" -B "$here/build-bench" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$here/build-bench" -j"$(nproc)" --target lexandor_bench
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} \
    "$here/build-bench/bench/lexandor-bench" --cache "${TMPDIR:-/tmp}/lexandor-bench" \
    --out "$here/bench-results.md" "$@"
echo "The import, export and lookup of lexandor-db are measured by bench/exchange.sh."
