#!/usr/bin/env bash
# Runs a test program beside a network namespace of its own joined to this
# machine by a veth pair, so that a stranger can listen at a real address
# that is no loopback one, as another machine on the restaurant's network
# would. The program finds the namespace in CVN_NETNS and the stranger's
# address in CVN_NETNS_STRANGER. Exits 77 (skipped) when no namespace can be
# made here (not root, no iproute2); under CI=true that is a failure.
set -u
program=$1
shift

. "$(dirname "$0")/../support/skip.sh"

command -v ip >/dev/null || skip "ip is not installed (scripts/install-deps.sh installs iproute2)"
[ "$(id -u)" -eq 0 ] || skip "making a network namespace needs root"

# Unique per run, and a /30 of its own: several runs may share the machine.
namespace="cvn-stranger-$$"
net=$(($$ % 250 + 1))
host_link="cvnh$$"
stranger_link="cvns$$"
child=
cleanup() {
  [ -n "$child" ] && kill "$child" 2>/dev/null
  ip link del "$host_link" 2>/dev/null
  ip netns del "$namespace" 2>/dev/null
}
trap cleanup EXIT
trap 'exit 130' INT TERM

ip netns add "$namespace" 2>/dev/null || skip "ip netns add failed: no network namespaces here"
ip link add "$host_link" type veth peer name "$stranger_link" netns "$namespace" \
  || skip "no veth pair could be made"
ip addr add "10.213.$net.1/30" dev "$host_link" || exit 1
ip link set "$host_link" up || exit 1
ip -n "$namespace" addr add "10.213.$net.2/30" dev "$stranger_link" || exit 1
ip -n "$namespace" link set "$stranger_link" up || exit 1

export CVN_NETNS="$namespace"
export CVN_NETNS_STRANGER="10.213.$net.2"
# In the background, so that a signal to this script removes the namespace at once.
"$program" "$@" &
child=$!
wait "$child"
status=$?
child=
exit "$status"
