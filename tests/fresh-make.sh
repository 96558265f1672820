#!/bin/sh
# make in a fresh copy of the tree, where pkg-config knows every library
# but the terminal emulator library that only the tests use: it must build
# the launcher all the same.
#   tests/fresh-make.sh SOURCE_DIR
set -eu
src=${1:?usage: fresh-make.sh SOURCE_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/pc" "$work/tree"
for d in $(pkg-config --variable pc_path pkg-config | tr ':' ' '); do
  for f in "$d"/*.pc; do
    [ -e "$f" ] && [ "$(basename "$f")" != vterm.pc ] && ln -sf "$f" "$work/pc/"
  done
done
if PKG_CONFIG_LIBDIR="$work/pc" pkg-config --exists vterm; then
  echo "the terminal emulator library is still visible" >&2
  exit 1
fi
# The tracked files as they are now, without any build folder.
(cd "$src" && tar --exclude='./build*' --exclude=./.git -cf - .) | (cd "$work/tree" && tar -xf -)
# A make that runs these tests hands down none of its own flags.
env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL PKG_CONFIG_LIBDIR="$work/pc" \
  make -C "$work/tree" BUILD="$work/tree/build" >"$work/log" 2>&1 || {
  tail -n 20 "$work/log" >&2
  exit 1
}
test -x "$work/tree/build/gatewrangler"
"$work/tree/build/gatewrangler" --version
