#!/usr/bin/env bash
# Builds Lexandor and starts it in a working directory that holds data.mdb (default ~/Lexandor).
# The starter dictionary is copied there only when the directory has no data.mdb yet: an existing
# one holds the user's own words and is never replaced.
#
#   ./run.sh [WORKDIR]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
workdir=${1:-"$HOME/Lexandor"}

"$here/tools/ensure-packages.sh"
cmake -S "$here" -B "$here/build-release" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$here/build-release" -j"$(nproc)" --target Lexandor lexandor_dictionary

mkdir -p "$workdir"
if [ ! -e "$workdir/data.mdb" ]; then
    cp --no-clobber "$here/build-release/data.mdb" "$workdir/data.mdb"
    echo "Starter dictionary copied to $workdir/data.mdb"
fi
cd "$workdir"
exec "$here/build-release/app/Lexandor"
