#!/usr/bin/env bash
# Runs a command beside a throwaway PostgreSQL server: its own data folder in a
# temporary directory, a free loopback port, stopped whatever happens. The
# command finds the server in CVN_TEST_PG ("host:port:user").
set -euo pipefail

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$bindir/initdb" ] || { echo "PostgreSQL's server programs are missing" >&2; exit 1; }

tmp=$(mktemp -d /tmp/cvn-pg.XXXXXX)
as_owner=()
# initdb refuses root: CI runs as root, so the server runs as postgres.
if [ "$(id -u)" -eq 0 ]; then
  chown postgres: "$tmp"
  as_owner=(runuser -u postgres --)
fi

stop() {
  "${as_owner[@]}" "$bindir/pg_ctl" -D "$tmp/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$tmp"
}
trap stop EXIT

port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
port=$((20000 + RANDOM % 20000))
while ! port_free "$port"; do port=$((port + 1)); done

"${as_owner[@]}" "$bindir/initdb" -D "$tmp/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >"$tmp/initdb.log" 2>&1 \
  || { cat "$tmp/initdb.log" >&2; exit 1; }
# Speed over durability: the server lives for one test run.
"${as_owner[@]}" "$bindir/pg_ctl" -D "$tmp/data" -l "$tmp/server.log" -w -t 60 \
  -o "-p $port -k $tmp -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=300" \
  start >/dev/null || { cat "$tmp/server.log" >&2; exit 1; }

export CVN_TEST_PG="127.0.0.1:$port:postgres"
echo "PostgreSQL test server on $CVN_TEST_PG"
set +e
"$@"
rc=$?
set -e
exit $rc
