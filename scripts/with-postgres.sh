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
# A second server, alike but for its certificate, which a throwaway authority
# signed for the name "backoffice.restaurant.test" and the address 127.0.0.2
# (it listens on 127.0.0.1 and 127.0.0.2, and sends the authority's
# certificate with its own), answers at the port in CVN_TEST_PG_SIGNED_PORT;
# CVN_TEST_PG_AUTHORITY names the folder holding the authority's certificate
# and key ("authority.crt", "authority.key", to sign strangers' certificates
# too) and the server's certificate followed by the authority's ("server.crt"),
# a server's own certificate for "backoffice" with its key ("own.crt",
# "own.key"), made as plain "openssl req -x509" makes it: marked as one that
# may sign others; and a second authority with its key ("other-authority.crt",
# "other-authority.key"), made as authorities are.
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
  for data in "$tmp/data" "$tmp/signed"; do
    "${as_owner[@]}" "$bindir/pg_ctl" -D "$data" -m immediate stop >/dev/null 2>&1 || true
  done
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

quietly() { "${as_owner[@]}" "$@" >"$tmp/step.log" 2>&1 || { cat "$tmp/step.log" >&2; exit 1; }; }

quietly openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 \
  -addext basicConstraints=CA:FALSE -addext subjectAltName=IP:127.0.0.1 \
  -keyout "$tmp/server.key" -out "$tmp/server.crt"
# What the administrator copies to each workstation.
mkdir "$tmp/workstation"
cp "$tmp/server.crt" "$tmp/workstation/server.crt"

authority="$tmp/authority"
mkdir "$authority"
[ "$(id -u)" -ne 0 ] || chown postgres: "$authority"
make_authority() { # file name without extension, its common name
  quietly openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=$2" \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign \
    -keyout "$authority/$1.key" -out "$authority/$1.crt"
}
make_authority authority "Test Authority"
make_authority other-authority "Other Test Authority"
quietly openssl req -new -newkey rsa:2048 -nodes -subj /CN=backoffice.restaurant.test \
  -keyout "$tmp/signed.key" -out "$tmp/signed.csr"
printf 'basicConstraints=CA:FALSE\nsubjectAltName=DNS:backoffice.restaurant.test,IP:127.0.0.2\n' >"$tmp/signed.ext"
quietly openssl x509 -req -in "$tmp/signed.csr" -days 2 -CA "$authority/authority.crt" \
  -CAkey "$authority/authority.key" -CAcreateserial -extfile "$tmp/signed.ext" -out "$tmp/signed.crt"
cat "$tmp/signed.crt" "$authority/authority.crt" >"$authority/server.crt"
quietly openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=backoffice \
  -keyout "$authority/own.key" -out "$authority/own.crt"
chmod 600 "$tmp/server.key" "$tmp/signed.key"

# Over TCP only with a password; the socket in the temporary folder sets the
# passwords up. Plain TCP stays open for the tests' own relay, which reads the
# statements it passes on; the program never logs in that way unless told.
# "ClearTextLogin" is asked for its password in clear, as a weak server would.
make_cluster() {
  quietly "$bindir/initdb" -D "$1" -U postgres -A trust -E UTF8 --locale=C.UTF-8
  cat >"$1/pg_hba.conf" <<'HBA'
local      all  all                 trust
hostssl    all  ClearTextLogin  127.0.0.1/32  password
hostssl    all  all  127.0.0.0/8    scram-sha-256
hostnossl  all  all  127.0.0.0/8    scram-sha-256
HBA
}
# Speed over durability: the servers live for one test run.
start_server() { # data folder, addresses, certificate, key
  for try in 1 2 3 4 5; do
    next_port
    rm -f "$1.log"
    "${as_owner[@]}" "$bindir/pg_ctl" -D "$1" -l "$1.log" -w -t 60 \
      -o "-p $port -k $tmp -c listen_addresses=$2 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=300 -c ssl=on -c ssl_cert_file=$3 -c ssl_key_file=$4 -c password_encryption=scram-sha-256" \
      start >/dev/null && return
    if [ "$try" -eq 5 ] || ! grep -q "Address already in use" "$1.log"; then
      cat "$1.log" >&2
      exit 1
    fi
  done
}
admin_password=$(openssl rand -hex 16)
session_password=$(openssl rand -hex 16)
set_roles() {
  "${as_owner[@]}" "$bindir/psql" -h "$tmp" -p "$port" -U postgres -d postgres -qAt -v ON_ERROR_STOP=1 >/dev/null <<SQL \
    || { echo "the test server's roles could not be set up" >&2; exit 1; }
ALTER ROLE postgres PASSWORD '$admin_password';
CREATE ROLE "CVN User" LOGIN PASSWORD '$session_password';
CREATE ROLE "SUser" LOGIN PASSWORD '$session_password';
CREATE ROLE "ClearTextLogin" LOGIN PASSWORD '$session_password';
SQL
}

make_cluster "$tmp/signed"
start_server "$tmp/signed" 127.0.0.1,127.0.0.2 "$authority/server.crt" "$tmp/signed.key"
set_roles
signed_port=$port
make_cluster "$tmp/data"
start_server "$tmp/data" 127.0.0.1 "$tmp/server.crt" "$tmp/server.key"
set_roles

export CVN_TEST_PG="127.0.0.1:$port:postgres:$admin_password:$session_password"
export CVN_TEST_PG_CERT="$tmp/workstation/server.crt"
export CVN_TEST_PG_SOCKET="$tmp"
export CVN_TEST_PG_SIGNED_PORT=$signed_port
export CVN_TEST_PG_AUTHORITY="$authority"
echo "PostgreSQL test server on 127.0.0.1:$port"
set +e
"$@"
rc=$?
set -e
exit $rc
