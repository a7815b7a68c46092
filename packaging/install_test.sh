#!/usr/bin/env bash
# Installs the build under /usr in a temporary DESTDIR and checks the result the way a desktop
# and Debian would see it: paths, the menu entry, the icons, the man pages, the installed programs.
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
window_man_page=$share/man/man1/zelmora.1.gz
scalable_icon=$share/icons/hicolor/scalable/apps/zelmora.svg

for program in zelmora zelmora-cli; do
  [ -f "$bin/$program" ] && [ -x "$bin/$program" ] || fail "usr/bin/$program is no executable file"
done
for file in "$desktop" "$man_page" "$window_man_page" "$scalable_icon"; do
  [ -f "$file" ] || fail "${file#"$root"/} is missing"
done

# Nothing may land outside the places the conventions give a desktop program.
while IFS= read -r file; do
  case ${file#"$root"/} in
    usr/bin/* | usr/share/applications/*.desktop | usr/share/icons/hicolor/*/apps/*.png) ;;
    usr/share/icons/hicolor/scalable/apps/*.svg) ;;
    usr/share/man/man1/*.1.gz | usr/share/doc/zelmora/* | usr/share/lintian/overrides/zelmora) ;;
    *) fail "installed outside the usual places: ${file#"$root"/}" ;;
  esac
done < <(find "$root" \( -type f -o -type l \))

# Every size from 16 to 256 is there, and every icon has the size its theme folder names.
for size in 16 22 24 32 48 64 128 256; do
  [ -f "$share/icons/hicolor/${size}x${size}/apps/zelmora.png" ] || fail "no ${size}x${size} icon"
done
for icon in "$share"/icons/hicolor/*/apps/zelmora.png; do
  [ -f "$icon" ] || continue
  size=$(basename "$(dirname "$(dirname "$icon")")")
  width=${size%x*}
  file -b "$icon" | grep -q "^PNG image data, $width x $width," ||
    fail "${icon#"$root"/} is not a $size PNG: $(file -b "$icon")"
done
if [ -f "$scalable_icon" ]; then
  file -b "$scalable_icon" | grep -q "^SVG Scalable Vector Graphics image" ||
    fail "the scalable icon is no SVG image: $(file -b "$scalable_icon")"
fi

if [ -f "$desktop" ]; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate refuses zelmora.desktop"
  for key in Name Comment GenericName; do
    grep -q "^$key=[[:print:]]*$" "$desktop" || fail "zelmora.desktop has no English $key"
    grep -q "^$key\[ru\]=." "$desktop" || fail "zelmora.desktop has no $key[ru]"
  done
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

# Each page is read into a variable first: grep -q ends early, and under pipefail zcat's broken
# pipe would fail the check.
for page in "$man_page" "$window_man_page"; do
  [ -f "$page" ] || continue
  name=$(basename "$page")
  gzip -t "$page" || fail "$name is no valid gzip file"
  source=$(zcat "$page")
  warnings=$(groff -K utf8 -man -ww -z -Tutf8 <<<"$source" 2>&1)
  [ -z "$warnings" ] || fail "groff warns about $name: $warnings"
  if command -v man >/dev/null 2>&1; then
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man warns about $name: $warnings"
  fi
  for section in NAME SYNOPSIS DESCRIPTION FILES; do
    grep -qx "\.SH \"\?$section\"\?" <<<"$source" || fail "$name has no $section section"
  done
done
cli_page=$(zcat "$man_page")
for section in COMMANDS JSON "EXIT STATUS"; do
  grep -qx "\.SH \"\?$section\"\?" <<<"$cli_page" || fail "zelmora-cli.1 has no $section section"
done

cli=$bin/zelmora-cli
if [ -x "$cli" ]; then
  help=$("$cli" --help) || fail "installed zelmora-cli --help failed"
  [ "$help" = "$("$build/bin/zelmora-cli" --help)" ] ||
    fail "installed zelmora-cli --help differs from the built program's"
  # The man page covers every command the program lists, each with an example.
  commands=$(sed -n '/^Команды:$/,/^$/s/^  \([a-z]\+\) .*/\1/p' <<<"$help")
  [ -n "$commands" ] || fail "zelmora-cli --help lists no commands"
  for command_name in $commands; do
    grep -qx "\.SS $command_name" <<<"$cli_page" || fail "man page lacks the command $command_name"
    section=$(sed -n "/^\.SS $command_name\$/,/^\.S[SH] /p" <<<"$cli_page")
    grep -qx '\.EX' <<<"$section" ||
      fail "the man page gives no example of $command_name"
  done

  parts=$("$cli" parts "$example") || fail "installed zelmora-cli parts failed"
  grep -q '^Частей: [1-9]' <<<"$parts" || fail "zelmora-cli parts lists no parts: $parts"
  [ "$parts" = "$("$build/bin/zelmora-cli" parts "$example")" ] ||
    fail "installed zelmora-cli parts differs from the built program's"
fi

[ "$failures" -eq 0 ] || exit 1
echo "install test: all checks passed"
