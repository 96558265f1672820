#!/bin/sh
# Instruction counts of the launcher's start-up, first paint and q, under
# callgrind (repeatable, unlike timings):
#   bench/profile.sh BUILD_DIR [HOSTS]     (default 10010 hosts)
#   bench/profile.sh BUILD_DIR config      (10,000 entries of one client configuration alone)
# Writes BUILD_DIR/profile/callgrind.out.HOSTS and a summary beside it.
set -eu
build=${1:?usage: bench/profile.sh BUILD_DIR [HOSTS | config]}
hosts=${2:-10010}
out="$build/profile"
mkdir -p "$out"
rm -f "$out/callgrind.out.$hosts"
if [ "$hosts" = config ]; then
    set -- --sizes "" --config-alone 10000
else
    set -- --sizes "$hosts"
fi
# valgrind's own messages go to a log, not onto the screen being read.
"$build/gwbench" --tools gatewrangler "$@" --runs 1 --steps 0 --no-find \
  --wrap "valgrind --tool=callgrind --log-file=$out/valgrind.$hosts.log --callgrind-out-file=$out/callgrind.out.$hosts" \
  >/dev/null
callgrind_annotate --inclusive=yes "$out/callgrind.out.$hosts" >"$out/inclusive.$hosts.txt"
callgrind_annotate "$out/callgrind.out.$hosts" >"$out/self.$hosts.txt"
grep -m1 'PROGRAM TOTALS' "$out/self.$hosts.txt"
echo "inclusive: $out/inclusive.$hosts.txt, self: $out/self.$hosts.txt"
