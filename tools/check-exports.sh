#!/bin/sh
# check-exports.sh LIBRARY VERSION_SCRIPT
# Fails when the library's defined dynamic symbols differ from the names its
# version script lists under "global:".
set -eu
lib=$1
map=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sed -n '/global:/,/local:/p' "$map" | sed 's/#.*//' | tr ';' '\n' |
  sed 's/global://; s/local:.*//' | tr -d ' \t' | grep -v '^$' | sort -u > "$tmp/want"
nm -D --defined-only "$lib" | awk 'NF == 3 {print $3}' | sort -u > "$tmp/have"
if ! cmp -s "$tmp/want" "$tmp/have"; then
  echo "exports of $lib differ from $map (- listed, + exported):" >&2
  diff -u "$tmp/want" "$tmp/have" >&2 || true
  exit 1
fi
