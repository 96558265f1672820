#!/bin/sh
# Runs every fuzz target for a bounded time and fails on any finding.
#   fuzz/run.sh BUILD_DIR SECONDS [TARGET...]
# New inputs go to BUILD_DIR/corpus/NAME (the seeds in fuzz/corpus/ are only
# read), crash inputs to BUILD_DIR/artifacts/NAME/, logs to BUILD_DIR/logs/.
set -u

build=${1:?usage: fuzz/run.sh BUILD_DIR SECONDS [TARGET...]}
seconds=${2:?usage: fuzz/run.sh BUILD_DIR SECONDS [TARGET...]}
shift 2
here=$(cd "$(dirname "$0")" && pwd)
targets=${*:-fuzz_hostfile fuzz_hostlimit fuzz_helpfile fuzz_hoststore fuzz_sshconfig}

seeds_of() {
  case $1 in
  fuzz_hostfile) echo hosts ;;
  fuzz_hostlimit) echo limit ;;
  fuzz_helpfile) echo help ;;
  fuzz_hoststore) echo store ;;
  fuzz_sshconfig) echo sshconfig ;;
  *) echo "$1" ;;
  esac
}

# The store target writes real files: in a folder of the build's, emptied
# by every run.
GWFUZZ_DIR="$(cd "$build" && pwd)/scratch"
rm -rf "$GWFUZZ_DIR" && mkdir -m 700 "$GWFUZZ_DIR"
export GWFUZZ_DIR

failed=""
for t in $targets; do
  name=$(seeds_of "$t")
  work="$build/corpus/$name"
  art="$build/artifacts/$name"
  log="$build/logs/$t.log"
  mkdir -p "$work" "$art" "$build/logs"
  if [ ! -x "$build/$t" ]; then
    echo "$t: not built in $build" >&2
    failed="$failed $t"
    continue
  fi
  # A finding must be reported as one: ASan's and UBSan's own exit codes
  # stay non-zero, and a leak counts too.
  "$build/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$art/" \
    "$work" "$here/corpus/$name" >"$log" 2>&1
  rc=$?
  done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1 | sed 's/^#[0-9]*[[:space:]]*DONE *//')
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  if [ "$rc" -eq 0 ]; then
    echo "$t: ok, ${execs:-?} executions in ${seconds}s; ${done_line:-no summary}"
  else
    echo "$t: FINDING (exit $rc), see $log" >&2
    grep -E 'ERROR:|check failed|runtime error|SUMMARY' "$log" | head -n 5 >&2
    for a in "$art"/*; do
      [ -e "$a" ] && echo "  reproduce: $build/$t $a" >&2
    done
    failed="$failed $t"
  fi
done

if [ -n "$failed" ]; then
  echo "fuzzing failed:$failed" >&2
  exit 1
fi
