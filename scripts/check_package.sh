#!/usr/bin/env bash
# Builds the Debian package from the build folder and checks that it installs every file where
# Debian expects it.
set -euo pipefail
cd "$(dirname "$0")/../${1:-build}"
rm -f erm-service_*.deb
cpack -G DEB >/dev/null
deb=$(ls erm-service_*.deb)
listing=$(dpkg-deb -c "$deb" | awk '{print $6}')
expected=(
  ./usr/bin/erm-service
  ./usr/bin/ermctl
  ./usr/share/doc/erm-service/readme.htm
  ./usr/share/applications/erm-service.desktop
  ./usr/share/icons/hicolor/scalable/apps/erm-service.svg
  ./usr/lib/udev/rules.d/70-erm-instrument.rules
)
status=0
for f in "${expected[@]}"; do
  grep -qx -- "$f" <<<"$listing" || { echo "package: $f is missing" >&2; status=1; }
done
dpkg-deb -f "$deb" Depends | grep -q libqt6widgets6 || { echo "package: no dependency on Qt's widgets" >&2; status=1; }
[ $status = 0 ] && echo "ok $deb"
exit $status
