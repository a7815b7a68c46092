#!/usr/bin/env bash
# Packs the build into a .deb with CPack and checks it the way Debian would: its control fields,
# the file type it registers, the changelog and the DEP-5 copyright file, and lintian when it is
# installed. A build with the Python module makes python3-zelmora too, checked the same way.
# Usage: package_test.sh BUILD_DIR SOURCE_CHANGELOG WITH_PYTHON(0|1) HARDENED(0|1)
#   HARDENED: the build took the release hardening, so lintian must find none of it missing.
set -euo pipefail

build=$1
changelog=$2
with_python=$3
hardened=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; echo "FAIL: cpack could not build the package" >&2; exit 1; }
expected_debs=(zelmora)
[ "$with_python" = 1 ] && expected_debs+=(python3-zelmora)
debs=("$work"/*.deb)
if [ ${#debs[@]} -ne ${#expected_debs[@]} ]; then
  echo "FAIL: cpack made ${#debs[@]} packages, not ${expected_debs[*]}" >&2
  exit 1
fi
deb=$(ls "$work"/zelmora_*.deb 2>/dev/null) || { echo "FAIL: no zelmora_*.deb" >&2; exit 1; }

# Each field is read into a variable first: grep -q ends early, and under pipefail the writer's
# broken pipe would fail the check.
version=$(dpkg-parsechangelog -l "$changelog" -S Version)
package_version=$(dpkg-deb -f "$deb" Version)
depends=$(dpkg-deb -f "$deb" Depends)
description=$(dpkg-deb -f "$deb" Description)
[ "$(dpkg-deb -f "$deb" Package)" = zelmora ] || fail "the package is not named zelmora"
[ "$package_version" = "$version" ] ||
  fail "package version $package_version differs from the changelog's $version"
grep -q 'qt6-translations-l10n' <<<"$depends" ||
  fail "the package does not depend on Qt's translations"
grep -q 'fonts-dejavu-core' <<<"$depends" ||
  fail "the package does not depend on the font of the map's texts"
summary=${description%%$'\n'*}
[[ $summary =~ ^[[:print:]]+$ ]] || fail "the description's summary is not plain English: $summary"
grep -qP '\p{Cyrillic}' <<<"$description" || fail "the description has no Russian text"

root=$work/root
dpkg-deb -x "$deb" "$root"
doc=$root/usr/share/doc/zelmora
# The file type travels with the package, so that dpkg's trigger registers it on install.
grep -q '<glob pattern="cache.bin"/>' "$root/usr/share/mime/packages/zelmora.xml" ||
  fail "the package does not give files named cache.bin their type"
for file in "$doc/copyright" "$doc/changelog.gz" "$doc/format.md" "$doc/batch.md" \
  "$doc/examples/cache.bin" "$root/usr/share/bash-completion/completions/zelmora-cli"; do
  [ -f "$file" ] || fail "the package lacks ${file#"$root"/}"
done
if [ -f "$doc/changelog.gz" ]; then
  zcat "$doc/changelog.gz" >"$work/changelog"
  [ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$version" ] ||
    fail "the packed changelog is not the source's"
fi
if [ -f "$doc/copyright" ]; then
  [ "$(sed -n 1p "$doc/copyright")" = \
    'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ] ||
    fail "copyright is not in DEP-5 form"
  for field in Files Copyright License; do
    grep -q "^$field: ." "$doc/copyright" || fail "copyright has no $field field"
  done
  grep -q '^Copyright: .*Zelmora authors' "$doc/copyright" || fail "copyright names no authors"
  grep -q 'No licence has been granted' "$doc/copyright" || fail "copyright grants a licence"
fi

if [ "$with_python" = 1 ]; then
  python_deb=$(ls "$work"/python3-zelmora_*.deb 2>/dev/null) ||
    { echo "FAIL: no python3-zelmora_*.deb" >&2; exit 1; }
  [ "$(dpkg-deb -f "$python_deb" Version)" = "$version" ] ||
    fail "python3-zelmora's version differs from the changelog's $version"
  [ "$(dpkg-deb -f "$python_deb" Section)" = python ] || fail "python3-zelmora is not in python"
  python_depends=$(dpkg-deb -f "$python_deb" Depends)
  python_version=$(/usr/bin/python3 -c 'import sys; print("%d.%d" % sys.version_info[:2])')
  for wanted in "python3 (>= $python_version~)" "python3 (<< " python3-numpy libstdc++6; do
    grep -qF "$wanted" <<<"$python_depends" || fail "python3-zelmora does not depend on $wanted"
  done
  python_description=$(dpkg-deb -f "$python_deb" Description)
  [ "${python_description%%$'\n'*}" != "$summary" ] ||
    fail "python3-zelmora has the editor's summary"
  grep -qP '\p{Cyrillic}' <<<"$python_description" ||
    fail "python3-zelmora's description has no Russian text"
  python_root=$work/python-root
  dpkg-deb -x "$python_deb" "$python_root"
  module_dir=$python_root/usr/lib/python3/dist-packages/zelmora
  for file in __init__.py __init__.pyi py.typed; do
    [ -f "$module_dir/$file" ] || fail "python3-zelmora lacks ${module_dir#"$python_root"/}/$file"
  done
  compgen -G "$module_dir/_zelmora.cpython-*.so" >/dev/null || fail "python3-zelmora has no module"
  for file in copyright changelog.gz python.md; do
    [ -f "$python_root/usr/share/doc/python3-zelmora/$file" ] ||
      fail "python3-zelmora lacks usr/share/doc/python3-zelmora/$file"
  done
  # The packed module imports in the system's python3 and reads as the built one does.
  imported=$(cd / && PYTHONPATH=$python_root/usr/lib/python3/dist-packages PYTHONNOUSERSITE=1 \
    /usr/bin/python3 -c 'import zelmora; print(zelmora.__file__)') ||
    fail "the packed module does not import"
  [ "${imported#"$python_root"/}" = usr/lib/python3/dist-packages/zelmora/__init__.py ] ||
    fail "python3 imported zelmora from $imported, not from the package"
  debs_to_lint=("$deb" "$python_deb")
else
  debs_to_lint=("$deb")
fi

if command -v lintian >/dev/null 2>&1; then
  # lintian complains on stderr when run as root; its findings go to stdout.
  lintian --fail-on error,warning "${debs_to_lint[@]}" 2>/dev/null ||
    fail "lintian finds errors or warnings"
  # Its hardening findings are only informational, so they are looked for by name; the
  # sanitizer build brings checks of its own instead.
  if [ "$hardened" = 1 ]; then
    hardening=$(lintian -I "${debs_to_lint[@]}" 2>/dev/null | grep ' hardening-' || true)
    [ -z "$hardening" ] || fail "lintian finds the binaries unhardened: $hardening"
  fi
else
  echo "lintian is not installed: the package is not linted"
fi

[ "$failures" -eq 0 ] || exit 1
echo "package test: all checks passed"
