#!/usr/bin/env bash
# The installed program as a user meets it: `cmake --install` into a temporary prefix, the
# validators on the menu entry and the AppStream file, a look-up on the installed starter
# dictionary, and the launcher `lexandor` on a first start, an existing dictionary, a folder it
# may not write, and later starts that hand their look-up to the running window.
#
#   tests/installed.sh BUILD_DIR APP_ID
set -u
build=$1
id=$2
t=$(mktemp -d)
chmod 755 "$t" # another user reads the prefix in the unwritable-folder case
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    rm -rf "$t"
}
trap cleanup EXIT
passed=0 failed=0
check() { if eval "$2"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL: $1"; fi; }

prefix=$t/prefix
if ! cmake --install "$build" --prefix "$prefix" >"$t/install.log" 2>&1; then
    cat "$t/install.log"
    echo "FAIL: cmake --install"
    exit 1
fi

# --- what lands where -------------------------------------------------------------------------
starter=$prefix/share/lexandor/data.mdb
desktop=$prefix/share/applications/$id.desktop
metainfo=$prefix/share/metainfo/$id.metainfo.xml
for f in bin/Lexandor bin/lexandor share/lexandor/data.mdb share/doc/lexandor/copyright \
    share/man/man1/lexandor.1.gz share/man/man1/Lexandor.1.gz \
    share/icons/hicolor/scalable/apps/$id.svg; do
    check "installed: $f" '[ -s "$prefix/$f" ]'
done
for size in 16 22 24 32 48 64 128 256 512; do
    check "icon of ${size}px" \
        '[ "$(identify -format %wx%h "$prefix/share/icons/hicolor/${size}x$size/apps/$id.png")" = "${size}x$size" ]'
done
for f in "$prefix"/bin/*; do
    check "a manual page for $(basename "$f")" '[ -s "$prefix/share/man/man1/$(basename "$f").1.gz" ]'
done
check "the copyright file is machine-readable" \
    'head -1 "$prefix/share/doc/lexandor/copyright" | grep -q "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"'

# --- validators -------------------------------------------------------------------------------
check "desktop-file-validate" 'desktop-file-validate "$desktop" >"$t/desktop.log" || { cat "$t/desktop.log"; false; }'
check "appstreamcli validate" 'appstreamcli validate --no-net "$metainfo" >"$t/appstream.log" || { cat "$t/appstream.log"; false; }'
check "the menu entry runs the installed launcher" '[ "$(sed -n "s/^Exec=//p" "$desktop")" = lexandor ]'
check "the menu entry's icon is installed" '[ "$(sed -n "s/^Icon=//p" "$desktop")" = "$id" ]'
check "the metainfo launches the menu entry" 'grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo"'
check "the metainfo's screenshot is in docs/" \
    'grep -o "docs/[a-z-]*\.png" "$metainfo" | while read -r p; do [ -f "$(dirname "$0")/../$p" ] || exit 1; done'

# --- a look-up on the installed starter dictionary --------------------------------------------
check "lexandor-db looks up in the installed starter" \
    '"$prefix/bin/lexandor-db" lookup --to HU "$starter" EN "tax base" >"$t/lookup.out" &&
     [ "$(cat "$t/lookup.out")" = "$(printf "tax base\tadóalap")" ]'
# The web lookup, started on the installed starter: one search over HTTP.
served() {
    "$prefix/bin/lexandor-serve" --port 0 "$starter" >"$t/serve.out" 2>"$t/serve.err" &
    local pid=$! port= reply
    pids+=("$pid")
    for _ in $(seq 600); do
        port=$(grep -o '127\.0\.0\.1:[0-9]*' "$t/serve.out" | cut -d: -f2)
        [ -n "$port" ] && break
        sleep 0.1
    done
    [ -n "$port" ] || { cat "$t/serve.err"; kill "$pid"; return 1; }
    exec 3<>"/dev/tcp/127.0.0.1/$port"
    printf 'GET /api/search?lang=en&q=tax%%20base HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n' >&3
    reply=$(cat <&3)
    exec 3<&-
    kill "$pid"
    grep -q '"word": "tax base"' <<<"$reply"
}
check "lexandor-serve serves the installed starter" served
check "the installed starter is left as installed" \
    'cmp -s "$starter" "$build/data.mdb"'

# --- the launcher -----------------------------------------------------------------------------
export HOME=$t/home XDG_RUNTIME_DIR=$t/run QT_QPA_PLATFORM=offscreen
unset XDG_DATA_HOME XDG_ACTIVATION_TOKEN DESKTOP_STARTUP_ID
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
umask 022
lexandor=$prefix/bin/lexandor

sockets() { ls "$XDG_RUNTIME_DIR" 2>/dev/null | grep -c '\.socket$'; }
# Starts the launcher in the background; it becomes Lexandor, listening once its window is up.
start() {
    local before
    before=$(sockets)
    "$lexandor" "$@" >>"$t/launcher.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 600); do
        [ "$(sockets)" -gt "$before" ] && return 0
        kill -0 "${pids[-1]}" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}
windows() { for p in /proc/[0-9]*; do [ "$(readlink "$p/exe" 2>/dev/null)" = "$prefix/bin/Lexandor" ] && echo "${p#/proc/}"; done | wc -l; }

for program in lexandor Lexandor; do
    check "$program --help without a display" \
        'env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/$program" --help | grep -q "^Usage: $program"'
    check "$program --version without a display" \
        '[ "$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/$program" --version)" = "$program 1.0" ]'
done

data=$HOME/.local/share/lexandor
check "no data.mdb yet: the window starts" 'start'
gui=${pids[-1]}
check "the starter is copied to the data folder" 'cmp -s "$starter" "$data/data.mdb"'
check "the copy has the user's file mode" '[ "$(stat -c %a "$data/data.mdb")" = 644 ]'
check "nothing else is left in the data folder" '[ "$(ls -A "$data")" = data.mdb ]'
check "the window runs in the data folder" '[ "$(readlink "/proc/$gui/cwd")" = "$data" ]'
check "the window is the program Lexandor" '[ "$(readlink "/proc/$gui/exe")" = "$prefix/bin/Lexandor" ]'
check "a look-up is handed to the running window" 'timeout 60 "$lexandor" --lookup "adó" --lang hu'
check "a plain start is handed over too" 'timeout 60 "$lexandor"'
check "still one window" '[ "$(windows)" = 1 ]'
check "a wrong language is refused" '! "$lexandor" --lookup x --lang se 2>"$t/err" && grep -q "unknown language se" "$t/err"'
kill "$gui" && wait "$gui" 2>/dev/null

# A dictionary of one's own: the words added are kept, the file untouched.
export XDG_DATA_HOME=$t/xdg
mkdir -p "$XDG_DATA_HOME/lexandor"
cp "$starter" "$XDG_DATA_HOME/lexandor/data.mdb"
sqlite3 "$XDG_DATA_HOME/lexandor/data.mdb" "insert into engl values (999999, 'my own word')"
touch -d '2020-01-02 03:04:05' "$XDG_DATA_HOME/lexandor/data.mdb"
cp -p "$XDG_DATA_HOME/lexandor/data.mdb" "$t/own.mdb"
check "one exists: the window starts in \$XDG_DATA_HOME/lexandor" 'start'
gui=${pids[-1]}
check "the window runs there" '[ "$(readlink "/proc/$gui/cwd")" = "$XDG_DATA_HOME/lexandor" ]'
kill "$gui" && wait "$gui" 2>/dev/null
check "an existing data.mdb is byte-identical afterwards" 'cmp -s "$t/own.mdb" "$XDG_DATA_HOME/lexandor/data.mdb"'
check "and not even touched" '[ "$(stat -c %Y "$XDG_DATA_HOME/lexandor/data.mdb")" = "$(stat -c %Y "$t/own.mdb")" ]'

umask 077
check "a private umask: the window starts" 'start --workdir "$t/private"'
umask 022
check "a private umask gives a private copy" '[ "$(stat -c %a "$t/private/data.mdb")" = 600 ]'
kill "${pids[-1]}" 2>/dev/null

# A folder the user may not write: a clear message, no window, nothing half-made.
mkdir -p "$t/readonly"
if [ "$(id -u)" -eq 0 ]; then
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$t/readonly" XDG_RUNTIME_DIR=)
else
    chmod 555 "$t/readonly"
    as_user=()
fi
"${as_user[@]}" "$lexandor" --workdir "$t/readonly" >"$t/out" 2>"$t/err"
status=$?
check "unwritable data folder: exit status 1" '[ "$status" = 1 ]'
check "unwritable data folder: says so" 'grep -q "the data folder $t/readonly is not writable" "$t/err" || { cat "$t/err"; false; }'
check "unwritable data folder: nothing placed" '[ -z "$(ls -A "$t/readonly")" ]'
check "a missing --dictionary file is named" \
    '! "$lexandor" --dictionary "$t/none.mdb" 2>"$t/err" && grep -q "there is no dictionary file $t/none.mdb" "$t/err"'

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
