#!/usr/bin/env bash
# Puts the starter dictionary into a working directory, only when that directory has no data.mdb
# yet: an existing one holds the user's own words and is never replaced.
#
#   tools/place-dictionary.sh STARTER.mdb WORKDIR
set -euo pipefail
starter=$1
workdir=$2
mkdir -p "$workdir"
if [ -e "$workdir/data.mdb" ] || [ -L "$workdir/data.mdb" ]; then
    exit 0
fi
# Copy under a temporary name and link it into place: never a half-copied data.mdb, and never
# one that appeared meanwhile replaced.
tmp=$(mktemp "$workdir/.data.mdb.XXXXXX")
trap 'rm -f "$tmp"' EXIT
cp "$starter" "$tmp"
# mktemp makes the file private (0600); the dictionary gets the mode of any new file of the user.
chmod "$(printf '%o' $((0666 & ~0$(umask))))" "$tmp"
if ln "$tmp" "$workdir/data.mdb" 2>/dev/null ||
    { [ ! -e "$workdir/data.mdb" ] && mv -n "$tmp" "$workdir/data.mdb"; }; then
    echo "Starter dictionary copied to $workdir/data.mdb"
fi
