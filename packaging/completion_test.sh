#!/usr/bin/env bash
# The bash completion, run by bash itself as the shell runs it: COMP_WORDS and COMP_CWORD set,
# the completion function called, COMPREPLY read. Its commands and options are the ones the
# built zelmora-cli lists in its help, so that the two cannot drift apart.
# Usage: completion_test.sh COMPLETION_FILE ZELMORA_CLI
set -uo pipefail

completion=$1
cli=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# shellcheck source=/dev/null
source "$completion" || { echo "FAIL: $completion does not source" >&2; exit 1; }
complete -p zelmora-cli >/dev/null 2>&1 || fail "the file registers no completion for zelmora-cli"

# The completions of the words, the last being the one under the cursor, sorted, one a line.
completions() {
  COMP_WORDS=(zelmora-cli "$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _zelmora_cli
  printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort
}

expect() {
  local expected=$1
  shift
  local got
  got=$(completions "$@" | tr '\n' ' ')
  [ "$got" = "$expected" ] || fail "'$*' completes to '$got', not '$expected'"
}

sorted_words() { tr ' ' '\n' | sed '/^$/d' | sort | tr '\n' ' '; }

# The commands the tool's help lists, and each command's options as its help lists them.
commands=$("$cli" --help | sed -n '/^Команды:$/,/^$/s/^  \([a-z]\+\) .*/\1/p' | tr '\n' ' ')
[ -n "$commands" ] || fail "zelmora-cli --help lists no commands"
expect "$(sorted_words <<<"$commands help")" ""
for command in $commands; do
  listed=$("$cli" "$command" --help | sed -n 's/^  \(-[^ ]*\).*/\1/p' | tr ',' '\n' |
    grep -v '^-h$' | tr '\n' ' ')
  expect "$(sorted_words <<<"$listed")" "$command" "-"
  expect "$command " "${command:0:4}"
done

cd "$work" || exit 1
mkdir folder
touch cache.bin copy.bin edits.csv
cases=(
  "--help --version |-"
  "objects parts |export|--table|"
  "objects |export|--table|=|o"
  "csv json |export|--format|"
  "cp1251 |apply|cache.bin|edits.csv|--encoding|c"
  "zy |map|cache.bin|--plane|z"
  "xy xz zy |map|--plane|"
  "keep write |apply|cache.bin|edits.csv|--rounded|"
  "|apply|cache.bin|edits.csv|--columns|"
  "|map|cache.bin|--part|"
  "|diff|cache.bin|copy.bin|--tolerance|"
  "|set|cache.bin|1/0|x|--add|"
  "cache.bin copy.bin edits.csv folder |parts|"
  "cache.bin copy.bin |apply|c"
  "edits.csv |apply|cache.bin|e"
  "edits.csv |export|cache.bin|-o|e"
  "cache.bin copy.bin |move|--undo|c"
  "--dry-run |apply|cache.bin|--d"
  "parts |help|pa"
  "|help|set|"
)
for case in "${cases[@]}"; do
  IFS='|' read -r -a fields <<<"$case|"
  expected=${fields[0]}
  expect "$expected" "${fields[@]:1}"
done

[ "$failures" -eq 0 ] || exit 1
echo "completion test: all checks passed"
