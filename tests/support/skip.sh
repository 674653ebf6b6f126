# Sourced by the test wrappers that need what this machine may lack (a
# display server, network namespaces): skip() reports it and exits 77, which
# ctest counts as skipped; under CI=true nothing may be skipped, so it fails.
skip() {
  echo "SKIPPED: $*"
  [ "${CI:-}" = true ] && exit 1
  exit 77
}
