#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the Debian packages with Debian's own tooling and checks them:
# installs the build dependencies that debian/control names, runs
# `dpkg-buildpackage -us -uc -b` in this tree, moves what it made into dist/
# and runs lintian on it (any error or warning fails; pedantic and
# informational tags are shown). With --reproducible it then builds once more
# from a copy of the tree and compares the .deb files byte for byte
# (scripts/check-reproducible.sh).
# Usage: scripts/package.sh [--reproducible]
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$(pwd)

reproducible=0
case "${1:-}" in
  "") ;;
  --reproducible) reproducible=1 ;;
  *) echo "usage: $0 [--reproducible]" >&2; exit 2 ;;
esac

fail() { echo "package: FAIL: $*" >&2; exit 1; }

bash scripts/setup.sh
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
# The build dependencies come from debian/control, the one list a packager
# reads; apt-get resolves them from the source tree itself.
if ! dpkg-checkbuilddeps >/dev/null 2>&1; then
  echo "package: installing the build dependencies of debian/control"
  apt_log=$(DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 build-dep -y -q ./ 2>&1) ||
    { echo "$apt_log" >&2; fail "apt-get build-dep ./ failed"; }
fi

version=$(dpkg-parsechangelog -S Version)
project_version=$(sed -n 's/^project(quelsorpkcs11gui VERSION \([^ )]*\).*/\1/p' CMakeLists.txt)
[ "$version" = "$project_version" ] ||
  fail "debian/changelog is at $version, CMakeLists.txt at $project_version: add a changelog entry for $project_version"
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
changes=quelsorpkcs11gui_${version}_${arch}.changes

# dpkg-buildpackage writes its results beside the source tree; they are
# taken from there into dist/ at once, by the names the build recorded.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
echo "package: dpkg-buildpackage -us -uc -b (log: dist/build.log)"
if ! dpkg-buildpackage -us -uc -b -J"$(nproc)" >"$log" 2>&1; then
  tail -n 60 "$log"
  fail "dpkg-buildpackage failed"
fi
mkdir -p dist
rm -f dist/quelsorpkcs11gui*_*
mv "$log" dist/build.log
results=("$changes")
while read -r file _; do results+=("$file"); done <debian/files
for file in "${results[@]}"; do
  [ -f "../$file" ] || fail "dpkg-buildpackage made no ../$file"
  mv "../$file" dist/
done
(cd dist && sha256sum ./*.deb | sed 's/^/package: /')

echo "package: lintian --pedantic dist/$changes"
status=0
report=$(lintian --pedantic --display-info --fail-on error,warning "dist/$changes" 2>&1) || status=$?
# Lintian's notice that it runs as root (as in CI) is no finding.
grep -v '^running with root privileges is not recommended!$' <<<"$report" || true
[ "$status" = 0 ] || fail "lintian reports an error or a warning (status $status)"
echo "package: lintian reports no error and no warning"

if [ "$reproducible" = 1 ]; then
  bash scripts/check-reproducible.sh
fi
echo "package: packages in $source_dir/dist"
