#!/usr/bin/env bash
# Runs a command beside a throwaway PostgreSQL server: its own data folder in a
# temporary directory, a free loopback port, stopped whatever happens. The
# command finds the server in CVN_TEST_PG ("host:port:user:password:session
# password"), a copy of its certificate in CVN_TEST_PG_CERT and the folder of
# its Unix socket (where any local role logs in unasked) in CVN_TEST_PG_SOCKET.
# The server runs as a restaurant's should: TLS with a throwaway self-signed
# certificate made as Debian makes its cluster's, SCRAM passwords, and the
# workstations' roles "CVN User" and "SUser" logging in with the session
# password.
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

# Ports are taken below the kernel's range for outgoing connections, where no
# client's own end can hold them, and a start that lost its port to another run
# begun at the same moment tries another.
port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
read -r ephemeral_low _ </proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || ephemeral_low=32768
port_span=$((ephemeral_low - 10000))
next_port() {
  port=$((10000 + RANDOM % port_span))
  while ! port_free "$port"; do port=$((10000 + (port - 10000 + 1) % port_span)); done
}
next_port

"${as_owner[@]}" "$bindir/initdb" -D "$tmp/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >"$tmp/initdb.log" 2>&1 \
  || { cat "$tmp/initdb.log" >&2; exit 1; }
"${as_owner[@]}" openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 \
  -addext basicConstraints=CA:FALSE -addext subjectAltName=IP:127.0.0.1 \
  -keyout "$tmp/server.key" -out "$tmp/server.crt" >"$tmp/openssl.log" 2>&1 || { cat "$tmp/openssl.log" >&2; exit 1; }
chmod 600 "$tmp/server.key"
# What the administrator copies to each workstation.
mkdir "$tmp/workstation"
cp "$tmp/server.crt" "$tmp/workstation/server.crt"
# Over TCP only with a password; the socket in the temporary folder sets the
# passwords up. Plain TCP stays open for the tests' own relay, which reads the
# statements it passes on; the program never logs in that way unless told.
# "ClearTextLogin" is asked for its password in clear, as a weak server would.
cat >"$tmp/data/pg_hba.conf" <<'HBA'
local      all  all                 trust
hostssl    all  ClearTextLogin  127.0.0.1/32  password
hostssl    all  all  127.0.0.1/32   scram-sha-256
hostnossl  all  all  127.0.0.1/32   scram-sha-256
HBA
admin_password=$(openssl rand -hex 16)
session_password=$(openssl rand -hex 16)
# Speed over durability: the server lives for one test run.
start_server() {
  rm -f "$tmp/server.log"
  "${as_owner[@]}" "$bindir/pg_ctl" -D "$tmp/data" -l "$tmp/server.log" -w -t 60 \
    -o "-p $port -k $tmp -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=300 -c ssl=on -c ssl_cert_file=$tmp/server.crt -c ssl_key_file=$tmp/server.key -c password_encryption=scram-sha-256" \
    start >/dev/null
}
for try in 1 2 3 4 5; do
  start_server && break
  if [ "$try" -eq 5 ] || ! grep -q "Address already in use" "$tmp/server.log"; then
    cat "$tmp/server.log" >&2
    exit 1
  fi
  next_port
done
"${as_owner[@]}" "$bindir/psql" -h "$tmp" -p "$port" -U postgres -d postgres -qAt -v ON_ERROR_STOP=1 >/dev/null <<SQL \
  || { echo "the test server's roles could not be set up" >&2; exit 1; }
ALTER ROLE postgres PASSWORD '$admin_password';
CREATE ROLE "CVN User" LOGIN PASSWORD '$session_password';
CREATE ROLE "SUser" LOGIN PASSWORD '$session_password';
CREATE ROLE "ClearTextLogin" LOGIN PASSWORD '$session_password';
SQL

export CVN_TEST_PG="127.0.0.1:$port:postgres:$admin_password:$session_password"
export CVN_TEST_PG_CERT="$tmp/workstation/server.crt"
export CVN_TEST_PG_SOCKET="$tmp"
echo "PostgreSQL test server on 127.0.0.1:$port"
set +e
"$@"
rc=$?
set -e
exit $rc
