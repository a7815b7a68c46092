#!/usr/bin/env bash
# An example generator's command line: --help prints the usage and writes nothing, an unknown
# option or a wrong number of arguments is refused, and -- lets a file name start with a hyphen
# (tried only with --write, for a generator whose file is small).
# Usage: options_test.sh GENERATOR [--write]
set -uo pipefail

program=$1
write=${2:-}
name=$(basename "$program")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# arguments | status | what stdout or stderr must hold
cases=(
  "--help|0|^Запуск: $name \\[--\\] ФАЙЛ"
  "-h|0|^Запуск: $name"
  "--force out.bin|2|неизвестный параметр «--force»"
  "-x|2|неизвестный параметр «-x»"
  "|2|не задан ФАЙЛ"
  "a.bin b.bin|2|лишний аргумент «b.bin»"
)
for case in "${cases[@]}"; do
  IFS='|' read -r arguments expected pattern <<<"$case"
  read -r -a words <<<"$arguments"
  output=$("$program" "${words[@]}" 2>&1)
  status=$?
  [ "$status" -eq "$expected" ] || fail "'$arguments' ended with $status, not $expected"
  grep -q "$pattern" <<<"$output" || fail "'$arguments' printed no '$pattern': $output"
  leftovers=$(ls -A)
  [ -z "$leftovers" ] || fail "'$arguments' wrote files: $leftovers"
  rm -f -- ./*
done

if [ "$write" = --write ]; then
  "$program" -- -out.bin || fail "'-- -out.bin' failed"
  [ -s ./-out.bin ] || fail "'-- -out.bin' wrote no file -out.bin"
fi

if [ -w /dev/full ]; then
  "$program" --help >/dev/full 2>/dev/null && fail "--help into a full disk ended with status 0"
fi

[ "$failures" -eq 0 ] || exit 1
echo "$name options test: all checks passed"
