#!/usr/bin/env bash
# Installs the build under /usr in a temporary DESTDIR and checks the result the way a desktop
# and Debian would see it: paths, the menu entry and its file type, the icons, the man pages, the
# installed programs, and the Python module where the system's python3 imports it.
# Usage: install_test.sh BUILD_DIR EXAMPLE_CACHE_BIN WITH_PYTHON(0|1)
set -euo pipefail

build=$1
example=$2
with_python=$3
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
mime_package=$share/mime/packages/zelmora.xml
completion=$share/bash-completion/completions/zelmora-cli

for program in zelmora zelmora-cli; do
  [ -f "$bin/$program" ] && [ -x "$bin/$program" ] || fail "usr/bin/$program is no executable file"
done
for file in "$desktop" "$man_page" "$window_man_page" "$scalable_icon" "$mime_package" \
  "$completion"; do
  [ -f "$file" ] || fail "${file#"$root"/} is missing"
done

# Nothing may land outside the places the conventions give a desktop program.
while IFS= read -r file; do
  case ${file#"$root"/} in
    usr/bin/* | usr/share/applications/*.desktop | usr/share/icons/hicolor/*/apps/*.png) ;;
    usr/share/icons/hicolor/scalable/apps/*.svg) ;;
    usr/share/man/man1/*.1.gz | usr/share/doc/zelmora/* | usr/share/lintian/overrides/zelmora) ;;
    usr/share/mime/packages/zelmora.xml | usr/share/bash-completion/completions/zelmora-cli) ;;
    usr/lib/python3/dist-packages/zelmora/* | usr/share/doc/python3-zelmora/*) ;;
    usr/share/lintian/overrides/python3-zelmora) ;;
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
  [ "${command[*]:1}" = "%f" ] || fail "Exec=$exec_line does not take the one file as %f"
  # The menu entry starts the editor, alone and with a file as a file manager passes it: it must
  # still run when the timeout ends it.
  for file in "" "$example"; do
    status=0
    PATH=$bin:$PATH timeout 3 "${command[0]}" ${file:+"$file"} >/dev/null 2>&1 || status=$?
    [ "$status" -eq 124 ] ||
      fail "Exec=$exec_line ${file:+with $file }ended with status $status before the timeout"
  done
fi

# The installed completion registers itself for zelmora-cli in a plain bash.
if [ -f "$completion" ]; then
  bash -c 'source "$1" && complete -p zelmora-cli' _ "$completion" >/dev/null ||
    fail "the installed completion does not register itself for zelmora-cli"
fi

# Files named cache.bin get the package's type, and the menu entry opens that type; checked on
# a MIME database built from the installed package alone.
if [ -f "$mime_package" ]; then
  xmllint --noout "$mime_package" || fail "zelmora.xml is no well-formed XML"
  mime_type=$(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "$mime_package")
  [ -n "$mime_type" ] || fail "zelmora.xml defines no MIME type"
  data=$root/mime-check
  database=$data/mime
  mkdir -p "$database/packages"
  cp "$mime_package" "$database/packages/"
  XDG_DATA_DIRS=$data update-mime-database "$database" ||
    fail "update-mime-database refuses zelmora.xml"
  grep -qx "[0-9]*:$mime_type:cache.bin" "$database/globs2" ||
    fail "the MIME database does not give files named cache.bin the type $mime_type"
  [ -f "$desktop" ] && grep -qx "MimeType=$mime_type;" "$desktop" ||
    fail "zelmora.desktop does not open $mime_type"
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
  # A control character in the source (an escape typed as a form feed) prints as garbage.
  control=$(LC_ALL=C grep -n $'[\x01-\x08\x0b-\x1f\x7f]' <<<"$source" || true)
  [ -z "$control" ] || fail "$name holds control characters: $(cat -v <<<"$control")"
  for section in NAME SYNOPSIS DESCRIPTION FILES; do
    grep -qx "\.SH \"\?$section\"\?" <<<"$source" || fail "$name has no $section section"
  done
done
cli_page=$(zcat "$man_page")
for section in COMMANDS JSON "EXIT STATUS"; do
  grep -qx "\.SH \"\?$section\"\?" <<<"$cli_page" || fail "zelmora-cli.1 has no $section section"
done
# One kind of quotes, «», and the window as the user sees it, never its controls' inner names.
for word in '\(lq' '\(rq' '\(oq' '\(cq' kX kY kZ pog List1 List2; do
  ! grep -qF -- "$word" <<<"$cli_page" || fail "zelmora-cli.1 says $word"
done

# The editor answers --help and --version without a window, even without a display, in the CLI's
# version, and refuses what it does not know.
window=$bin/zelmora
no_display=(env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY)
if [ -x "$window" ]; then
  version=$("${no_display[@]}" "$window" --version) || fail "installed zelmora --version failed"
  [ "$version" = "zelmora $("$bin/zelmora-cli" --version | sed -n 's/^zelmora-cli //p')" ] ||
    fail "zelmora --version says $version, not the CLI's version"
  help=$("${no_display[@]}" "$window" --help) || fail "installed zelmora --help failed"
  grep -q '^Запуск: zelmora \[ПАРАМЕТРЫ\] \[ФАЙЛ\]$' <<<"$help" || fail "zelmora --help: $help"
  status=0
  "${no_display[@]}" "$window" --no-such-option >/dev/null 2>&1 || status=$?
  [ "$status" -eq 2 ] || fail "zelmora --no-such-option ended with status $status, not 2"
fi

# The documents of the file and the batch (and of the Python module, once there is one) and the
# sample file, as the source holds them.
doc=$share/doc/zelmora
docs=$(dirname "$example")/../docs
for document in format batch python; do
  source_document=$docs/$document.md
  [ -f "$source_document" ] || [ "$document" = python ] || fail "the source has no docs/$document.md"
  [ -f "$source_document" ] || continue
  cmp -s "$source_document" "$doc/$document.md" ||
    fail "usr/share/doc/zelmora/$document.md is not docs/$document.md"
done
cmp -s "$example" "$doc/examples/cache.bin" ||
  fail "usr/share/doc/zelmora/examples/cache.bin is not examples/cache.bin"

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

  parts=$("$cli" parts "$doc/examples/cache.bin") || fail "installed zelmora-cli parts failed"
  grep -q '^Частей: [1-9]' <<<"$parts" || fail "zelmora-cli parts lists no parts: $parts"
  [ "$parts" = "$("$build/bin/zelmora-cli" parts "$example")" ] ||
    fail "installed zelmora-cli parts differs from the built program's"
fi

# The module imports from the installed tree alone and reads what the installed CLI reads; under
# /usr/local it goes where Debian's python3 looks for the packages of /usr/local.
if [ "$with_python" = 1 ]; then
  packages=$root/usr/lib/python3/dist-packages
  read_parts='import sys, zelmora; print(zelmora.__file__); print(len(zelmora.open(sys.argv[1]).parts))'
  python_says=$(cd / && PYTHONPATH=$packages PYTHONNOUSERSITE=1 /usr/bin/python3 -c "$read_parts" \
    "$example") || fail "the installed module does not import or read $example"
  [ "$(sed -n 1p <<<"$python_says")" = "$packages/zelmora/__init__.py" ] ||
    fail "python3 imported zelmora from $(sed -n 1p <<<"$python_says"), not the installed tree"
  [ "Частей: $(sed -n 2p <<<"$python_says")" = "$("$bin/zelmora-cli" parts "$example" | sed -n 1p)" ] ||
    fail "the installed module reads other parts than zelmora-cli"
  local_root=$root/local-install
  DESTDIR=$local_root cmake --install "$build" --prefix /usr/local --component python >/dev/null
  local_dir=$(/usr/bin/python3 -c 'import sys; print("/usr/local/lib/python%d.%d/dist-packages" % sys.version_info[:2])')
  /usr/bin/python3 -c 'import sys; sys.exit(sys.argv[1] not in sys.path)' "$local_dir" ||
    fail "$local_dir is not on the system python3's path"
  [ -f "$local_root$local_dir/zelmora/__init__.py" ] ||
    fail "make install under /usr/local puts the module elsewhere than $local_dir"
fi

[ "$failures" -eq 0 ] || exit 1
echo "install test: all checks passed"
