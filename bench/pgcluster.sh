#!/usr/bin/env bash
# A throwaway PostgreSQL 15 cluster for a benchmark, as the tests make theirs: initdb into a
# temporary folder (as the user postgres when run as root, since the server refuses root),
# listening on 127.0.0.1 on a free port and on a Unix socket in that folder, password logins
# with the password in a PGPASSFILE of mode 0600, fsync off as in the tests.
#
#   pgcluster.sh start FOLDER   prints the port; FOLDER must not exist
#   pgcluster.sh stop FOLDER    stops the server and removes FOLDER
#   pgcluster.sh createdb FOLDER NAME   a new empty database NAME (dropped first)
#
# The login is `lexandor`; point PGPASSFILE at FOLDER/pgpass for the clients.
set -euo pipefail
bin=/usr/lib/postgresql/15/bin
action=${1:-} dir=${2:-}
[ -n "$action" ] && [ -n "$dir" ] || { echo "usage: pgcluster.sh start|stop|createdb FOLDER [NAME]" >&2; exit 2; }

as_server() {
    if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

case "$action" in
start)
    [ -x "$bin/initdb" ] || { echo "PostgreSQL 15 is missing: tools/ensure-packages.sh installs it" >&2; exit 2; }
    mkdir "$dir"
    dir=$(cd "$dir" && pwd)
    password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
    (umask 077 && printf '%s\n' "$password" >"$dir/pw")
    [ "$(id -u)" -ne 0 ] || chown -R postgres:postgres "$dir"
    as_server "$bin/initdb" -D "$dir/data" -U lexandor --pwfile "$dir/pw" --auth=scram-sha-256 \
        -E UTF8 --locale=C.UTF-8 --no-sync >"$dir/initdb.log" 2>&1 ||
        { cat "$dir/initdb.log" >&2; exit 1; }
    rm -f "$dir/pw"
    port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    (umask 077 && printf '127.0.0.1:%s:*:lexandor:%s\n' "$port" "$password" >"$dir/pgpass")
    echo "$port" >"$dir/port"
    as_server "$bin/pg_ctl" start -w -t 60 -D "$dir/data" -l "$dir/data/log" \
        -o "-c listen_addresses=127.0.0.1 -p $port -k $dir -c fsync=off -c full_page_writes=off" \
        >/dev/null || { cat "$dir/data/log" >&2; exit 1; }
    echo "$port"
    ;;
stop)
    [ -d "$dir/data" ] && as_server "$bin/pg_ctl" stop -D "$dir/data" -m fast >/dev/null 2>&1 || true
    rm -rf "$dir"
    ;;
createdb)
    name=${3:?the database name}
    port=$(cat "$dir/port")
    for sql in "DROP DATABASE IF EXISTS $name" "CREATE DATABASE $name"; do
        PGPASSFILE="$dir/pgpass" PGOPTIONS="-c client_min_messages=warning" psql -q -X -h 127.0.0.1 -p "$port" -U lexandor -d postgres \
            -v ON_ERROR_STOP=1 -c "$sql" >/dev/null
    done
    ;;
*)
    echo "unknown action $action" >&2
    exit 2
    ;;
esac
