#!/usr/bin/env bash
# Builds the Debian package in build-deb/ (lexandor_VERSION_ARCH.deb) with Debian's hardening
# flags, and checks it with lintian.
#
#   packaging/build-deb.sh
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$here/build-deb

# dpkg-shlibdeps (dpkg-dev) and file work out the package's dependencies from its binaries.
"$here/tools/ensure-packages.sh" dpkg-dev file lintian
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CPPFLAGS=$(dpkg-buildflags --get CPPFLAGS)
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $CPPFLAGS"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
export CXXFLAGS LDFLAGS
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$build" -j"$(nproc)"
rm -f "$build"/lexandor_*.deb
(cd "$build" && cpack -G DEB)
deb=$(ls "$build"/lexandor_*.deb)
echo "== lintian $deb"
lintian --info "$deb"
echo "Built $deb; install it with: sudo apt install $deb"
