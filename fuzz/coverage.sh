#!/bin/sh
# Line coverage of the readers in src/files and src/hosts by the seeds and what fuzzing found:
#   cmake -S fuzz -B build-fuzz-cov -DGW_FUZZ_COVERAGE=ON && cmake --build build-fuzz-cov
#   fuzz/coverage.sh build-fuzz-cov build-fuzz
# The second folder is a fuzz build whose corpus/ holds the inputs found.
set -eu
cov=${1:?usage: fuzz/coverage.sh COVERAGE_BUILD [FUZZ_BUILD]}
found=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
profdata=$(command -v llvm-profdata || command -v llvm-profdata-14)
llvmcov=$(command -v llvm-cov || command -v llvm-cov-14)
rm -f "$cov"/*.profraw
objects=""
for pair in fuzz_hostfile:hosts fuzz_hostlimit:limit fuzz_helpfile:help fuzz_hoststore:store; do
  t=${pair%%:*}
  name=${pair##*:}
  dirs="$here/corpus/$name"
  if [ -n "$found" ] && [ -d "$found/corpus/$name" ]; then
    dirs="$dirs $found/corpus/$name"
  fi
  # Only replays inputs; a failed check still leaves its counts behind.
  # shellcheck disable=SC2086
  LLVM_PROFILE_FILE="$cov/$t.profraw" "$cov/$t" -runs=0 -artifact_prefix="$cov/" $dirs >"$cov/$t.cov.log" 2>&1 || true
  if [ -z "$objects" ]; then objects="$cov/$t"; else objects="$objects -object $cov/$t"; fi
done
"$profdata" merge -sparse "$cov"/*.profraw -o "$cov/all.profdata"
# shellcheck disable=SC2086
"$llvmcov" report -instr-profile="$cov/all.profdata" $objects "$here/../src"
