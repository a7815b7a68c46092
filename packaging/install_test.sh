#!/usr/bin/env bash
# Installs the build under /usr in a temporary DESTDIR and checks the result the way a desktop
# and Debian would see it: paths, the menu entry, the icons, the man page, the installed programs.
# Usage: install_test.sh BUILD_DIR EXAMPLE_CACHE_BIN
set -euo pipefail

build=$1
example=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null

bin=$root/usr/bin
share=$root/usr/share
desktop=$share/applications/zelmora.desktop
man_page=$share/man/man1/zelmora-cli.1.gz

for program in zelmora zelmora-cli; do
  [ -f "$bin/$program" ] && [ -x "$bin/$program" ] || fail "usr/bin/$program is no executable file"
done
for file in "$desktop" "$man_page"; do
  [ -f "$file" ] || fail "${file#"$root"/} is missing"
done

# Nothing may land outside the places the conventions give a desktop program.
while IFS= read -r file; do
  case ${file#"$root"/} in
    usr/bin/* | usr/share/applications/*.desktop | usr/share/icons/hicolor/*/apps/*.png) ;;
    usr/share/man/man1/*.1.gz | usr/share/doc/zelmora/*) ;;
    *) fail "installed outside the usual places: ${file#"$root"/}" ;;
  esac
done < <(find "$root" \( -type f -o -type l \))

# Every icon must have the size its theme folder names: 32x32 and at least one larger.
larger=0
[ -f "$share/icons/hicolor/32x32/apps/zelmora.png" ] || fail "no 32x32 icon"
for icon in "$share"/icons/hicolor/*/apps/zelmora.png; do
  [ -f "$icon" ] || continue
  size=$(basename "$(dirname "$(dirname "$icon")")")
  width=${size%x*}
  file -b "$icon" | grep -q "^PNG image data, $width x $width," ||
    fail "${icon#"$root"/} is not a $size PNG: $(file -b "$icon")"
  [ "$width" -gt 32 ] && larger=1
done
[ "$larger" -eq 1 ] || fail "no icon larger than 32x32"

if [ -f "$desktop" ]; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate refuses zelmora.desktop"
  icon_name=$(sed -n 's/^Icon=//p' "$desktop")
  [ -f "$share/icons/hicolor/32x32/apps/$icon_name.png" ] || fail "Icon=$icon_name is not installed"
  exec_line=$(sed -n 's/^Exec=//p' "$desktop")
  read -r -a command <<<"$exec_line"
  [ "$(PATH=$bin command -v "${command[0]}")" = "$bin/${command[0]}" ] ||
    fail "Exec=$exec_line does not name an installed program"
  # The menu entry starts the editor: it must still run when the timeout ends it.
  status=0
  PATH=$bin:$PATH timeout 3 "${command[@]}" >/dev/null 2>&1 || status=$?
  [ "$status" -eq 124 ] || fail "Exec=$exec_line ended with status $status before the timeout"
fi

if [ -f "$man_page" ]; then
  gzip -t "$man_page" || fail "zelmora-cli.1.gz is no valid gzip file"
  warnings=$(zcat "$man_page" | groff -K utf8 -man -ww -z -Tutf8 2>&1)
  [ -z "$warnings" ] || fail "groff warns about the man page: $warnings"
fi

cli=$bin/zelmora-cli
if [ -x "$cli" ]; then
  help=$("$cli" --help) || fail "installed zelmora-cli --help failed"
  [ "$help" = "$("$build/bin/zelmora-cli" --help)" ] ||
    fail "installed zelmora-cli --help differs from the built program's"
  # The man page covers every command the program lists.
  commands=$(sed -n '/^Команды:$/,/^$/s/^  \([a-z]\+\) .*/\1/p' <<<"$help")
  [ -n "$commands" ] || fail "zelmora-cli --help lists no commands"
  for command_name in $commands; do
    zcat "$man_page" | grep -qx "\.SS $command_name" || fail "man page lacks the command $command_name"
  done

  parts=$("$cli" parts "$example") || fail "installed zelmora-cli parts failed"
  grep -q '^Частей: [1-9]' <<<"$parts" || fail "zelmora-cli parts lists no parts: $parts"
  [ "$parts" = "$("$build/bin/zelmora-cli" parts "$example")" ] ||
    fail "installed zelmora-cli parts differs from the built program's"
fi

[ "$failures" -eq 0 ] || exit 1
echo "install test: all checks passed"
