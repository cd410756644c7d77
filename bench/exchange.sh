#!/usr/bin/env bash
# The exchange benchmark: lexandor-db import, export and lookup at 1 000 000 concepts in six
# languages, each beside a public tool doing the least the same job needs:
#   - TSV import --create      vs  the sqlite3 shell's .import into plain tables
#   - TBX import --create      vs  xmllint --stream --noout reading the same file (TBX 2008 and
#                                  TBX v3, both exported from the TSV's dictionary)
#   - lookup as a whole process (first read included), the target being under 1 s
#   - TSV import --create and copy --create onto a PostgreSQL server (a throwaway cluster of
#     its own on 127.0.0.1, see pgcluster.sh)  vs  the same into a file
# Prints a table and writes it to bench-exchange.md. Options: --concepts N (default 1000000),
# --repeat N (default 3), --dir DIR (where the files go, default $TMPDIR/lexandor-exchange).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
concepts=1000000 repeat=3 dir="${TMPDIR:-/tmp}/lexandor-exchange"
while [ $# -gt 0 ]; do
    case "$1" in
    --concepts) concepts=$2; shift 2 ;;
    --repeat) repeat=$2; shift 2 ;;
    --dir) dir=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done

"$here/tools/ensure-packages.sh"
for tool in sqlite3 xmllint /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "exchange.sh needs $tool" >&2; exit 2; }
done
cmake -S "$here" -B "$here/build-bench" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$here/build-bench" -j"$(nproc)" --target lexandor_db >/dev/null
db="$here/build-bench/tools/db/lexandor-db"
mkdir -p "$dir"
tsv="$dir/source-$concepts.tsv"
[ -f "$tsv" ] || /usr/bin/python3 "$here/bench/exchange-data.py" "$concepts" 1 "$tsv"

# Runs a command under /usr/bin/time -v once; prints its wall time in seconds and its peak
# memory in MiB ("seconds MiB").
once() {
    "$@" >/dev/null 2>"$dir/time.log" || { cat "$dir/time.log" >&2; exit 1; }
    local t rss
    t=$(grep "Elapsed (wall clock)" "$dir/time.log" | awk '{print $NF}')
    rss=$(grep "Maximum resident" "$dir/time.log" | awk '{print $NF}')
    printf '%s %s\n' "$(echo "$t" | awk -F: '{ if (NF == 3) print $1*3600+$2*60+$3; else print $1*60+$2 }')" \
        "$((rss / 1024))"
}
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
# Runs a command $repeat times; prints the median wall time and the peak memory of the last run.
measure() {
    local times=() t rss
    for _ in $(seq "$repeat"); do
        read -r t rss < <(once "$@")
        times+=("$t")
    done
    printf '%s %s\n' "$(printf '%s\n' "${times[@]}" | median)" "$rss"
}
# Runs two commands in turn, A B A B ..., $repeat times each, so that each pair meets the same
# load; prints A's median seconds and last peak MiB, B's, and the median of the pairs' A/B.
measurePair() {
    local a=() b=() ratios=() ta ma tb mb
    for _ in $(seq "$repeat"); do
        read -r ta ma < <(once "$1")
        read -r tb mb < <(once "$2")
        a+=("$ta") b+=("$tb") ratios+=("$(awk -v x="$ta" -v y="$tb" 'BEGIN { print x / y }')")
    done
    printf '%s %s %s %s %.2f\n' "$(printf '%s\n' "${a[@]}" | median)" "$ma" \
        "$(printf '%s\n' "${b[@]}" | median)" "$mb" "$(printf '%s\n' "${ratios[@]}" | median)"
}
fresh() { rm -f "$1"; }

importTsv() { fresh "$dir/tsv.mdb"; /usr/bin/time -v "$db" import --create "$dir/tsv.mdb" "$tsv"; }
# (a) the same file into one plain table, (b) into the seven plain tables through it.
sqliteOne() {
    fresh "$dir/plain.db"
    /usr/bin/time -v sqlite3 "$dir/plain.db" -cmd ".mode tabs" ".import $tsv words"
}
sqliteSeven() {
    fresh "$dir/plain7.db"
    /usr/bin/time -v sqlite3 "$dir/plain7.db" -cmd ".mode tabs" ".import $tsv words" \
        "CREATE TABLE engl (connect INTEGER, EN TEXT); CREATE TABLE germ (connect INTEGER, DE TEXT);
         CREATE TABLE fren (connect INTEGER, FR TEXT); CREATE TABLE hung (connect INTEGER, HU TEXT);
         CREATE TABLE neth (connect INTEGER, NL TEXT); CREATE TABLE pols (connect INTEGER, PL TEXT);
         CREATE TABLE maxcon (connect INTEGER);
         BEGIN; INSERT INTO engl SELECT id, en FROM words; INSERT INTO germ SELECT id, de FROM words;
         INSERT INTO fren SELECT id, fr FROM words; INSERT INTO hung SELECT id, hu FROM words;
         INSERT INTO neth SELECT id, nl FROM words; INSERT INTO pols SELECT id, pl FROM words;
         INSERT INTO maxcon SELECT id FROM words; DROP TABLE words; COMMIT;"
}
read -r tsvT tsvM < <(measure importTsv)
read -r oneT oneM < <(measure sqliteOne)
read -r sevenT sevenM < <(measure sqliteSeven)

# The same import and a copy of its dictionary onto a server, each into a new database.
pg="/tmp/lexandor-exchange-pg-$$"
trap '"$here/bench/pgcluster.sh" stop "$pg"' EXIT
trap 'exit 130' INT TERM HUP
port=$("$here/bench/pgcluster.sh" start "$pg")
export PGPASSFILE="$pg/pgpass"
server="postgresql://lexandor@127.0.0.1:$port/bench"
importServer() {
    "$here/bench/pgcluster.sh" createdb "$pg" bench
    /usr/bin/time -v "$db" import --create "$server" "$tsv"
}
copyServer() {
    "$here/bench/pgcluster.sh" createdb "$pg" bench
    /usr/bin/time -v "$db" copy --create "$dir/tsv.mdb" "$server"
}
copyFile() { fresh "$dir/copy.mdb"; /usr/bin/time -v "$db" copy --create "$dir/tsv.mdb" "$dir/copy.mdb"; }
read -r srvT srvM fileT fileM srvR < <(measurePair importServer importTsv)
read -r cpsT cpsM cpfT cpfM cpsR < <(measurePair copyServer copyFile)
"$here/bench/pgcluster.sh" stop "$pg"
trap - EXIT

tbx="$dir/source-$concepts.tbx"
[ -f "$tbx" ] || "$db" export "$dir/tsv.mdb" "$tbx" >/dev/null
importTbx() { fresh "$dir/tbx.mdb"; /usr/bin/time -v "$db" import --create "$dir/tbx.mdb" "$tbx"; }
xmllintTbx() { /usr/bin/time -v xmllint --stream --noout "$tbx"; }
read -r tbxT tbxM xmlT xmlM tbxR < <(measurePair importTbx xmllintTbx)
tbx3="$dir/source-$concepts-v3.tbx"
[ -f "$tbx3" ] || "$db" export --format tbx3 "$dir/tsv.mdb" "$tbx3" >/dev/null
importTbx3() { fresh "$dir/tbx3.mdb"; /usr/bin/time -v "$db" import --create "$dir/tbx3.mdb" "$tbx3"; }
xmllintTbx3() { /usr/bin/time -v xmllint --stream --noout "$tbx3"; }
read -r tbx3T tbx3M xml3T xml3M tbx3R < <(measurePair importTbx3 xmllintTbx3)

dict="$dir/tsv.mdb"
export XDG_CACHE_HOME="$dir/cache" # the lookups' saved indexes, never the user's own
words=$(sqlite3 "$dict" "SELECT count(*) FROM engl")
prefix=$(sqlite3 "$dict" "SELECT substr(EN, 1, 3) FROM engl WHERE rowid = 4242")
hu=$(sqlite3 "$dict" "SELECT substr(HU, 2, 4) FROM hung WHERE rowid = 4242")
lookupTerm() { /usr/bin/time -v "$db" lookup --to de "$dict" en "$prefix"; }
lookupCompound() { /usr/bin/time -v "$db" lookup --compound --to de --to pl "$dict" hu "$hu"; }
lookupAccents() { /usr/bin/time -v "$db" lookup --ignore-accents --compound --to en "$dict" hu "$hu"; }
read -r lt lm < <(measure lookupTerm)
read -r lc lcm < <(measure lookupCompound)
read -r la lam < <(measure lookupAccents)
# The same with nothing saved from an earlier run: each lookup reads its language afresh.
read -r lt0 lm0 < <(LEXANDOR_INDEX_CACHE=off measure lookupTerm)
read -r lc0 lcm0 < <(LEXANDOR_INDEX_CACHE=off measure lookupCompound)

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
size() { du -mL "$1" | cut -f1; }
{
    echo "Lexandor exchange benchmark, $(date -u +%FT%TZ), $concepts concepts × 6 languages, median of $repeat, $(nproc) hardware threads, $(sqlite3 --version | cut -d' ' -f1)."
    echo
    echo "Source: $(size "$tsv") MB TSV, $(size "$tbx") MB TBX 2008, $(size "$tbx3") MB TBX v3; $words English words (with synonyms)."
    echo
    echo "TBX and server rows: the job and its reference run in turn; their ratio is the median of the pairs' ratios."
    echo
    echo "| job | lexandor-db s | peak MiB | reference | reference s | ratio | target |"
    echo "|---|---|---|---|---|---|---|"
    echo "| TSV import --create | $tsvT | $tsvM | sqlite3 .import into one plain table | $oneT | $(ratio "$tsvT" "$oneT") | ≤ 1.5 |"
    echo "| TSV import --create | $tsvT | $tsvM | sqlite3 .import, then into the seven plain tables | $sevenT | $(ratio "$tsvT" "$sevenT") | ≤ 1.5 |"
    echo "| TSV import --create onto a PostgreSQL server | $srvT | $srvM | the same import into a file | $fileT | $srvR | ≤ 1.5 |"
    echo "| copy --create of that file onto the server | $cpsT | $cpsM | copy --create into a file | $cpfT | $cpsR | |"
    echo "| TBX 2008 import --create | $tbxT | $tbxM | xmllint --stream --noout | $xmlT | $tbxR | ≤ 3 |"
    echo "| TBX v3 import --create | $tbx3T | $tbx3M | xmllint --stream --noout | $xml3T | $tbx3R | ≤ 3 |"
    echo "| lookup en '$prefix' --to de (whole process) | $lt | $lm | | | | < 1 s |"
    echo "| lookup --compound hu '$hu' --to de --to pl | $lc | $lcm | | | | < 1 s |"
    echo "| lookup --ignore-accents --compound hu '$hu' --to en | $la | $lam | | | | < 1 s |"
    echo "| lookup en '$prefix' --to de, nothing saved (first read included) | $lt0 | $lm0 | | | | < 1 s |"
    echo "| lookup --compound hu '$hu' --to de --to pl, nothing saved | $lc0 | $lcm0 | | | | < 1 s |"
} | tee "$here/bench-exchange.md"
