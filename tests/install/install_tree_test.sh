#!/usr/bin/env bash
# The installed tree under a temporary prefix and the Debian package made
# from it. Usage: install_tree_test.sh BUILD_DIR
set -uo pipefail
build="$(cd "$1" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() { if "$@"; then echo "ok: $*"; else fail "$*"; fi; }

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "cmake --install"; }
for file in bin/quorvel share/applications/quorvel.desktop share/icons/hicolor/scalable/apps/quorvel.svg \
            share/man/man1/quorvel.1.gz share/quorvel/settings-location share/doc/quorvel/copyright \
            share/doc/quorvel/changelog.gz; do
  check test -f "$prefix/$file"
done
check test -x "$prefix/bin/quorvel"
check desktop-file-validate "$prefix/share/applications/quorvel.desktop"
check grep -q '^Name\[ja\]=' "$prefix/share/applications/quorvel.desktop"
check grep -q '^Comment\[ja\]=' "$prefix/share/applications/quorvel.desktop"
check grep -q '^Categories=.*Archiving' "$prefix/share/applications/quorvel.desktop"
check grep -q '<svg ' "$prefix/share/icons/hicolor/scalable/apps/quorvel.svg"
check sh -c "gzip -dc '$prefix/share/man/man1/quorvel.1.gz' | grep -q '^.TH QUORVEL 1'"

# The installed program answers without a display and keeps its settings in
# the user's configuration folder, never beside itself.
home="$work/home"
mkdir -p "$home"
run() { env -u DISPLAY -u XDG_CONFIG_HOME HOME="$home" QT_QPA_PLATFORM=xcb "$prefix/bin/quorvel" "$@"; }
check sh -c "$(declare -f run); prefix='$prefix' home='$home'; run --version | grep -q '^quorvel '"
# Listing only reads: without settings it prints nothing and creates nothing.
run --list >"$work/list.out" 2>"$work/list.err"
check test "$?" -eq 0
check test ! -s "$work/list.out"
check test ! -e "$home/.config"
check test ! -e "$prefix/bin/ini"
# The settings it reads are the user's, even with a folder "ini" that the
# program could write beside itself.
mkdir -p "$home/.config/quorvel/ini" "$prefix/bin/ini"
from=$'Path\x8c\xb3' to=$'Path\x90\xe6'  # the element names in code page 932
printf "<?xml version = '1.0' encoding = 'Shift_JIS'?>\r\n<myItem>\r\n\t<List>\r\nDaily</List>\r\n\t<Daily>\r\n%s\r\n%s\r\n\t</Daily>\r\n\r\n</myItem>\r\n" \
  $'\t\t'"<$from>/a</$from>" $'\t\t'"<$to>/b</$to>" >"$home/.config/quorvel/ini/status_filecopy.xml"
run --list >"$work/list.out" 2>"$work/list.err"
check test "$?" -eq 0
check test "$(cat "$work/list.out")" = Daily
rmdir "$prefix/bin/ini"

# The package: what it holds, what it needs, and lintian without errors.
(cd "$build" && cpack -G DEB -B "$work/package" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
deb="$(ls "$work"/package/quorvel_*.deb 2>/dev/null | head -n 1)"
if [ -z "$deb" ]; then
  fail "no .deb made"
else
  dpkg-deb -c "$deb" >"$work/contents"
  for file in ./usr/bin/quorvel ./usr/share/applications/quorvel.desktop \
              ./usr/share/icons/hicolor/scalable/apps/quorvel.svg ./usr/share/man/man1/quorvel.1.gz; do
    check grep -q " $file\$" "$work/contents"
  done
  depends="$(dpkg-deb -f "$deb" Depends)"
  for need in libqt6widgets6 qt6-qpa-plugins libqt6svg6 qt6-translations-l10n fonts-ipafont-gothic; do
    check sh -c "echo '$depends' | grep -q '$need'"
  done
  lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1
  status=$?
  grep -v 'running with root privileges' "$work/lintian.log"
  check test "$status" -eq 0
fi

echo "$failures failed"
[ "$failures" -eq 0 ]
