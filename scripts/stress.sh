#!/usr/bin/env bash
# N workstation processes punching In, Out, Start Break and End Break through
# the real clock-entry road for a while, first against a throwaway PostgreSQL
# server with durable settings that is restarted midway, then against one
# SQLite data folder; after each run the checker compares logs and rows.
#   scripts/stress.sh [--workstations N] [--seconds S] [--engine both|postgres|sqlite] [--restart fast|immediate]
#                     [--freeze S | --end-connections N]
#                     [--full-disk [--disk-size KB] [--disk-free KB]] [--kill N]
#                     [--keep]   (leaves the logs and databases in the temporary folder it names)
# In place of the restart, --freeze stops the server's processes midway for S
# seconds (a server that hangs), and --end-connections ends every workstation
# connection N times, spread over the run (an administrator or an idle cut).
# --kill kills N workstation processes (signal 9) at random moments of the
# run, each started again at once for the rest of the run, with its log and
# its private files, so that the run keeps its workstations; what they were
# pressing is counted unfinished.
# --full-disk puts the SQLite data folder on a tmpfs of its own (8192 KB) filled
# after the load until 400 KB stay free; it needs a mount (root) and stops
# where it cannot have one.
set -euo pipefail

workstations=8
seconds=60
engine=both
restart=fast
freeze=
end_connections=
full_disk=
disk_size=8192
disk_free=400
kills=0
keep=
build=${BUILD:-build}
while [ $# -gt 0 ]; do
  case "$1" in
    --workstations) workstations=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --engine) engine=$2; shift 2 ;;
    --restart) restart=$2; shift 2 ;;
    --freeze) freeze=$2; shift 2 ;;
    --end-connections) end_connections=$2; shift 2 ;;
    --full-disk) full_disk=1; shift ;;
    --disk-size) disk_size=$2; shift 2 ;;
    --disk-free) disk_free=$2; shift 2 ;;
    --kill) kills=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    *) echo "usage: $0 [--workstations N] [--seconds S] [--engine both|postgres|sqlite] [--restart fast|immediate]" \
         "[--freeze S | --end-connections N] [--full-disk [--disk-size KB] [--disk-free KB]] [--kill N] [--keep]" >&2
       exit 2 ;;
  esac
done
case "$disk_size$disk_free$freeze$end_connections$kills" in
  *[!0-9]*) echo "--disk-size, --disk-free, --freeze, --end-connections and --kill take whole numbers" >&2; exit 2 ;;
esac
[ -z "$freeze" ] || [ -z "$end_connections" ] || { echo "--freeze and --end-connections go apart" >&2; exit 2; }
[ "$disk_free" -lt "$disk_size" ] || { echo "--disk-free must be below --disk-size" >&2; exit 2; }
cmake --build "$build" --target cvn-stress cvn-dbsetup >/dev/null
stress=$build/cvn-stress
dbsetup=$build/cvn-dbsetup

tmp=$(mktemp -d /tmp/cvn-stress.XXXXXX)
bindir=
as_owner=()
workers=()
killer=
disk=
frozen=()
cleanup() {
  # A frozen server would not stop.
  [ ${#frozen[@]} -eq 0 ] || kill -CONT "${frozen[@]}" 2>/dev/null || true
  [ -z "$killer" ] || kill "$killer" 2>/dev/null || true
  # The workstations themselves, by the ids their shells wrote.
  local pid running=()
  for pid in $(cat "$tmp"/ws/*.pid 2>/dev/null); do
    kill "$pid" 2>/dev/null && running+=("$pid")
  done
  # A worker still holding its database open would keep the small disk busy.
  for pid in "${running[@]}"; do while kill -0 "$pid" 2>/dev/null; do sleep 0.1; done; done
  if [ -n "$bindir" ]; then
    "${as_owner[@]}" "$bindir/pg_ctl" -D "$tmp/pg/data" -m immediate stop >/dev/null 2>&1 || true
  fi
  if [ -n "$disk" ]; then
    [ -z "$keep" ] || cp -a "$disk/sqlite" "$tmp/" 2>/dev/null || true
    umount "$disk" 2>/dev/null || umount -l "$disk" || echo "could not unmount $disk" >&2
  fi
  if [ -n "$keep" ]; then echo "logs and databases kept in $tmp"; else rm -rf "$tmp"; fi
}
trap cleanup EXIT

now() { date '+%Y-%m-%d %H:%M:%S.%3N'; }

# A nearly full disk for SQLite, mounted before anything runs so that a
# machine that cannot have one says so at once.
if [ -n "$full_disk" ] && [ "$engine" != postgres ]; then
  mkdir "$tmp/disk"
  if ! error=$(mount -t tmpfs -o "size=${disk_size}k,mode=0700" cvn-stress "$tmp/disk" 2>&1); then
    echo "--full-disk needs to mount a tmpfs (as root, or where mount is allowed): ${error:-mount failed}" >&2
    exit 1
  fi
  disk=$tmp/disk
fi

# Fills the small disk until only --disk-free kilobytes stay.
fill_disk() {
  local avail
  avail=$(df -Pk "$disk" | awk 'NR == 2 { print $4 }')
  if [ "$avail" -gt "$disk_free" ]; then
    dd if=/dev/zero of="$disk/filler" bs=1K count=$((avail - disk_free)) status=none || true
  fi
}

# Starts workstation N in the background for S seconds, through a shell that
# waits for it so that its kill is not reported as a failed job; the
# workstation's own id goes to $tmp/ws/N.pid. Each has private files of its
# own, as a machine of its own has, kept when it is started again after a kill.
start_worker() {
  local n=$1 s=$2
  shift 2
  mkdir -p "$tmp/ws/$n/config"
  rm -f "$tmp/ws/$n.pid"
  XDG_CONFIG_HOME=$tmp/ws/$n/config sh -c '"$@" & echo $! >"$0"; wait $!' "$tmp/ws/$n.pid" \
    "$stress" worker "$@" --workstation "$n" --seconds "$s" --logs "$logs" 2>>"$logs/workstation-$n.err" &
}

# Starts the workstations in the background; their ids go to workers.
start_workers() {
  workers=()
  local n
  for n in $(seq 1 "$workstations"); do
    start_worker "$n" "$seconds" "$@"
    workers+=("$!:$n")
  done
  [ "$kills" -eq 0 ] || { kill_workers "$@" & killer=$!; }
}

# Kills a workstation chosen at random at --kill moments chosen at random in
# the run, each with signal 9, and starts it again for what is left of the
# run. Runs in the background; waits for the workstations it started.
kill_workers() {
  local begun moment n pid left mine=()
  begun=$(date +%s.%N)
  for moment in $(awk -v n="$kills" -v s="$seconds" -v seed="$RANDOM" \
    'BEGIN { srand(seed); for (i = 0; i < n; i++) printf "%.3f\n", rand() * s }' | sort -n); do
    sleep "$(awk -v m="$moment" -v b="$begun" -v now="$(date +%s.%N)" \
      'BEGIN { w = m - (now - b); printf "%.3f", (w > 0 ? w : 0) }')"
    n=$((RANDOM % workstations + 1))
    while [ ! -s "$tmp/ws/$n.pid" ]; do sleep 0.01; done
    pid=$(cat "$tmp/ws/$n.pid")
    kill -KILL "$pid" 2>/dev/null || true
    left=$(awk -v s="$seconds" -v b="$begun" -v now="$(date +%s.%N)" 'BEGIN { printf "%d", s - (now - b) }')
    if [ "$left" -ge 1 ]; then
      # Its shell has seen it end, so that the id file is the new one's.
      while kill -0 "$pid" 2>/dev/null; do sleep 0.01; done
      start_worker "$n" "$left" "$@"
      mine+=("$!:$n")
      echo "workstation $n killed at $(now), started again for $left s"
    else
      echo "workstation $n killed at $(now)"
    fi
  done
  report_ends "${mine[@]}"
}

# Waits for workstations given as id:number. The driver's warnings about
# dropped connections stay in each .err file; only a workstation that ended
# with an error shows its own, one killed (137: signal 9) none.
report_ends() {
  local worker rc
  for worker in "$@"; do
    rc=0
    wait "${worker%%:*}" || rc=$?
    [ "$rc" -eq 0 ] || [ "$rc" -eq 137 ] || {
      echo "workstation ${worker#*:} ended with an error:" >&2
      tail -n 5 "$logs/workstation-${worker#*:}.err" >&2
    }
  done
}

wait_workers() {
  report_ends "${workers[@]}"
  workers=()
  [ -z "$killer" ] || wait "$killer" || true
  killer=
}

run_postgres() {
  bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
  [ -x "$bindir/initdb" ] || { echo "PostgreSQL's server programs are missing" >&2; exit 1; }
  mkdir -p "$tmp/pg"
  # initdb refuses root: the server then runs as postgres.
  if [ "$(id -u)" -eq 0 ]; then
    chmod 711 "$tmp"
    chown postgres: "$tmp/pg"
    as_owner=(runuser -u postgres --)
  fi
  port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
  local port=$((20000 + RANDOM % 20000))
  while ! port_free "$port"; do port=$((port + 1)); done
  "${as_owner[@]}" "$bindir/initdb" -D "$tmp/pg/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 \
    >"$tmp/pg/initdb.log" 2>&1 || { cat "$tmp/pg/initdb.log" >&2; exit 1; }
  # As a restaurant's server: TLS and SCRAM passwords over TCP, which the
  # workstations insist on; the socket sets the administrator's password.
  "${as_owner[@]}" openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 \
    -keyout "$tmp/pg/server.key" -out "$tmp/pg/server.crt" >"$tmp/pg/openssl.log" 2>&1 \
    || { cat "$tmp/pg/openssl.log" >&2; exit 1; }
  chmod 600 "$tmp/pg/server.key"
  printf 'local all all trust\nhostssl all all 127.0.0.1/32 scram-sha-256\n' >"$tmp/pg/data/pg_hba.conf"
  local admin_password session_password
  admin_password=$(openssl rand -hex 16)
  session_password=$(openssl rand -hex 16)
  # Durable, as a restaurant's server runs: a commit is on disk before it is answered.
  local options="-p $port -k $tmp/pg -c listen_addresses=127.0.0.1 -c fsync=on -c synchronous_commit=on"
  options+=" -c full_page_writes=on -c max_connections=100"
  options+=" -c ssl=on -c ssl_cert_file=$tmp/pg/server.crt -c ssl_key_file=$tmp/pg/server.key"
  "${as_owner[@]}" "$bindir/pg_ctl" -D "$tmp/pg/data" -l "$tmp/pg/server.log" -w -t 60 -o "$options" start \
    >/dev/null || { cat "$tmp/pg/server.log" >&2; exit 1; }

  "${as_owner[@]}" "$bindir/psql" -h "$tmp/pg" -p "$port" -U postgres -d postgres -qAt \
    -c "ALTER ROLE postgres PASSWORD '$admin_password'" >/dev/null
  local server=(--engine postgres --host 127.0.0.1 --port "$port")
  local admin=(--user postgres --password "$admin_password")
  "$dbsetup" "${server[@]}" "${admin[@]}" --session-password "$session_password" >/dev/null
  "$stress" load "${server[@]}" "${admin[@]}"
  logs=$tmp/pg-logs
  mkdir -p "$logs"
  local what="restart -m $restart midway"
  [ -z "$freeze" ] || what="server frozen $freeze s midway"
  [ -z "$end_connections" ] || what="every connection ended $end_connections times"
  [ "$kills" -eq 0 ] || what+=", $kills workstations killed"
  echo "== PostgreSQL (fsync on, synchronous_commit on): $workstations workstations, $seconds s, $what"
  start_workers "${server[@]}" --password "$session_password"
  local back
  if [ -n "$end_connections" ]; then
    local n
    for n in $(seq 1 "$end_connections"); do
      sleep "$(awk -v s="$seconds" -v n="$end_connections" 'BEGIN { printf "%.3f", s / (n + 1) }')"
      "${as_owner[@]}" "$bindir/psql" -h "$tmp/pg" -p "$port" -U postgres -d postgres -qAt \
        -c "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE usename = 'CVN User'" \
        | sed "s/^/connections ended at $(now): /"
    done
    back=$(now)
  elif [ -n "$freeze" ]; then
    sleep $((seconds / 2))
    # The postmaster and every process it started, by their ids.
    local postmaster
    postmaster=$(head -n 1 "$tmp/pg/data/postmaster.pid")
    frozen=("$postmaster" $(ps -o pid= --ppid "$postmaster"))
    echo "server frozen at      $(now)"
    kill -STOP "${frozen[@]}"
    sleep "$freeze"
    kill -CONT "${frozen[@]}"
    frozen=()
    back=$(now)
    echo "server thawed at      $back"
  else
    sleep $((seconds / 2))
    echo "server restart asked at $(now)"
    "${as_owner[@]}" "$bindir/pg_ctl" -D "$tmp/pg/data" -m "$restart" -w -t 60 restart -o "$options" >/dev/null
    back=$(now)
    echo "server back at        $back"
  fi
  wait_workers
  "$stress" check "${server[@]}" "${admin[@]}" --logs "$logs" --server-back "$back"
}

run_sqlite() {
  local folder=$tmp/sqlite where=
  [ -z "$disk" ] || folder=$disk/sqlite
  "$dbsetup" --engine sqlite --folder "$folder" >/dev/null
  "$stress" load --engine sqlite --folder "$folder"
  if [ -n "$disk" ]; then
    fill_disk
    where=" on a $disk_size KB file system with $(df -Pk "$disk" | awk 'NR == 2 { print $4 }') KB free"
  fi
  logs=$tmp/sqlite-logs
  mkdir -p "$logs"
  local killed=
  [ "$kills" -eq 0 ] || killed=", $kills workstations killed"
  echo "== SQLite, one data folder$where: $workstations workstations, $seconds s$killed"
  start_workers --engine sqlite --folder "$folder"
  wait_workers
  # The run is over and the check only reads; opening may want room for
  # the shared-memory index.
  [ -z "$disk" ] || rm -f "$disk/filler"
  "$stress" check --engine sqlite --folder "$folder" --logs "$logs"
}

case "$engine" in
  both) run_postgres; echo; run_sqlite ;;
  postgres) run_postgres ;;
  sqlite) run_sqlite ;;
  *) echo "--engine must be both, postgres or sqlite" >&2; exit 2 ;;
esac
