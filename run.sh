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

"$here/tools/place-dictionary.sh" "$here/build-release/data.mdb" "$workdir"
cd "$workdir"
exec "$here/build-release/app/Lexandor"
