#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a temporary root and starts the
# installed program there on the offscreen platform.
set -euo pipefail
build=${1:?usage: deb_install_test.sh BUILD_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB -B "$work/out" >/dev/null)
deb=$(ls "$work"/out/*.deb)
echo "package: $(basename "$deb")"
dpkg-deb -f "$deb" Package Version Depends
dpkg-deb -x "$deb" "$work/root"

root=$work/root/usr
test -x "$root/bin/tallivo"
test -f "$root/share/applications/io.github.tallivo.Tallivo.desktop"
test -f "$root/share/metainfo/io.github.tallivo.Tallivo.metainfo.xml"
test -f "$root/share/icons/hicolor/scalable/apps/io.github.tallivo.Tallivo.svg"
test -f "$root/share/icons/hicolor/48x48/apps/io.github.tallivo.Tallivo.png"
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6'
dpkg-deb -f "$deb" Depends | grep -q 'fonts-ipafont-gothic'
dpkg-deb -f "$deb" Depends | grep -q 'libxlsxwriter4'
dpkg-deb -f "$deb" Depends | grep -q 'libzip4'

test -f "$root/share/man/man1/tallivo-cli.1.gz" || test -f "$root/share/man/man1/tallivo-cli.1"
total=$(printf '山田,"12,345"\n佐藤,5000\n' | "$root/bin/tallivo-cli" -f json -t | grep -o '"amount": [0-9]*')
[ "$total" = '"amount": 17345' ] || { echo "installed tallivo-cli gave: $total" >&2; exit 1; }
echo "installed tallivo-cli: $total"
"$root/bin/tallivo-cli" --version

# The installed program starts and keeps running until it is stopped.
set +e
QT_QPA_PLATFORM=offscreen timeout 3 "$root/bin/tallivo"
status=$?
set -e
if [ "$status" -ne 124 ]; then
    echo "installed tallivo exited with status $status instead of running" >&2
    exit 1
fi
echo "installed tallivo started and ran until stopped"
