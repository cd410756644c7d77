#!/usr/bin/env bash
# The run command's dictionary step: copies the starter only into a folder without data.mdb.
set -u
place=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
passed=0 failed=0
check() { if eval "$2"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL: $1"; fi; }

umask 022
printf 'starter' >"$dir/starter.mdb"
chmod 0444 "$dir/starter.mdb"
"$place" "$dir/starter.mdb" "$dir/new" >/dev/null
check "copied into an empty folder" '[ "$(cat "$dir/new/data.mdb")" = starter ]'

check "the copy has the user's file mode" '[ "$(stat -c %a "$dir/new/data.mdb")" = 644 ]'
(umask 077 && "$place" "$dir/starter.mdb" "$dir/private" >/dev/null)
check "a private umask makes a private copy" '[ "$(stat -c %a "$dir/private/data.mdb")" = 600 ]'

mkdir -p "$dir/own" && printf 'my words' >"$dir/own/data.mdb"
"$place" "$dir/starter.mdb" "$dir/own" >/dev/null
check "an existing data.mdb is kept" '[ "$(cat "$dir/own/data.mdb")" = "my words" ]'

mkdir -p "$dir/link" && ln -s /nonexistent "$dir/link/data.mdb"
"$place" "$dir/starter.mdb" "$dir/link" >/dev/null
check "a dangling link is not replaced" '[ -L "$dir/link/data.mdb" ]'
check "no temporary file left" '[ -z "$(ls -A "$dir/new" | grep -v "^data.mdb$")" ]'

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
