#!/usr/bin/env bash
# Builds the release archives from this tree: the Windows program and the Linux program in Release,
# each in a build folder made afresh, packed into dist/ with their checksums:
#
#   quorvel-VERSION-windows-x64.zip      quorvel.exe, README.txt, LICENSE.txt, CHANGELOG.txt
#   quorvel-VERSION-linux-x86_64.tar.gz  the program, its desktop entry, icons and AppStream file,
#                                        README, LICENSE, LICENSES/ (the texts LICENSE names), CHANGELOG,
#                                        install.sh
#   SHA256SUMS
#
# The version is CMake's project version. Two runs on the same commit give the same bytes: every time
# in the archives is the commit's (SOURCE_DATE_EPOCH, taken from the environment when set), entries are
# sorted with fixed owners and modes, and the build folders' and the tree's paths are mapped away.
#
#   scripts/package.sh [--out DIR] [--build DIR]    defaults: dist/ and build-package/
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

out=$ROOT/dist
build=$ROOT/build-package
while [ $# -gt 0 ]; do
    case $1 in
    --out) out=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    *) echo "usage: $0 [--out DIR] [--build DIR]" >&2; exit 2 ;;
    esac
done

ensure_packages "${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    if ! SOURCE_DATE_EPOCH=$(git -C "$ROOT" log -1 --format=%ct 2>/dev/null); then
        echo "error: not a git checkout: set SOURCE_DATE_EPOCH to the release's time" >&2
        exit 1
    fi
    if [ -n "$(git -C "$ROOT" status --porcelain --untracked-files=no)" ]; then
        echo "warning: the tree has uncommitted changes; the archives are not those of its last commit" >&2
    fi
fi
export SOURCE_DATE_EPOCH
# Whatever the caller's settings, the same tools behave the same way.
export LC_ALL=C TZ=UTC
umask 022

mkdir -p "$out"
out=$(cd "$out" && pwd)
rm -rf "$build"
mkdir -p "$build"
build=$(cd "$build" && pwd)

# No path of this machine in the programs: the tree's and the build folder's are mapped to fixed names.
# (As a CMake list, which CMake quotes flag by flag: a path may hold spaces.)
path_maps="-DQUORVEL_PATH_MAPS=$ROOT/=src/;$build/=build/"

configure_and_build release "$build/linux" "$path_maps"
quietly cmake --install "$build/linux" --prefix "$build/linux-install" --strip

configure_and_build release-windows "$build/windows" "$path_maps"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/linux/CMakeCache.txt")
app_id=$(sed -n 's/^set(QUORVEL_APP_ID \(.*\))$/\1/p' "$ROOT/CMakeLists.txt")
if [ -z "$version" ] || [ -z "$app_id" ]; then
    echo "error: no version or application id in the build" >&2
    exit 1
fi

installed=$build/linux-install
quietly appstreamcli validate --no-net "$installed/share/metainfo/$app_id.metainfo.xml"
quietly appstream-util validate --nonet "$installed/share/metainfo/$app_id.metainfo.xml"

# Text for Windows readers: UTF-8 marked as such with a byte order mark (Notepad before Windows 10 1903,
# and Wine's, read unmarked text in the ANSI code page), CR LF line ends.
crlf() { { printf '\xef\xbb\xbf'; sed -e 's/\r$//' -e 's/$/\r/' "$1"; } >"$2"; }
with_version() { sed -e "s/@VERSION@/$version/g" "$1"; }

windows=quorvel-$version-windows-x64
stage=$build/stage/$windows
mkdir -p "$stage"
install -m 755 "$build/windows/src/win32/quorvel.exe" "$stage/quorvel.exe"
with_version "$ROOT/packaging/README-windows.txt" >"$build/README.txt"
crlf "$build/README.txt" "$stage/README.txt"
# The licence, and the notices of what the link map says the program holds.
python3 "$ROOT/packaging/notices.py" windows "$build/windows/src/win32/quorvel.map" "$build/LICENSE.txt"
crlf "$build/LICENSE.txt" "$stage/LICENSE.txt"
crlf "$ROOT/CHANGELOG.md" "$stage/CHANGELOG.txt"
chmod 644 "$stage"/*.txt

linux=quorvel-$version-linux-x86_64
stage=$build/stage/$linux
mkdir -p "$stage"
install -m 755 "$installed/bin/quorvel" "$stage/quorvel"
install -m 644 "$installed/share/applications/$app_id.desktop" "$stage/"
install -m 644 "$installed/share/metainfo/$app_id.metainfo.xml" "$stage/"
(cd "$installed/share" && find icons -type f) | while read -r icon; do
    install -D -m 644 "$installed/share/$icon" "$stage/$icon"
done
with_version "$ROOT/packaging/README-linux.txt" >"$stage/README"
install -m 644 "$ROOT/CHANGELOG.md" "$stage/CHANGELOG"
python3 "$ROOT/packaging/notices.py" linux "$build/linux/src/app/quorvel.map" "$stage"
chmod -R u=rwX,go=rX "$stage/LICENSE" "$stage/LICENSES"
with_version "$ROOT/packaging/install.sh" >"$stage/install.sh"
chmod 644 "$stage/README"
chmod 755 "$stage/install.sh"

rm -f "$out/$windows.zip" "$out/$linux.tar.gz" "$out/SHA256SUMS"
python3 "$ROOT/packaging/archive.py" zip "$out/$windows.zip" "$build/stage/$windows"
python3 "$ROOT/packaging/archive.py" tar.gz "$out/$linux.tar.gz" "$build/stage/$linux"
(cd "$out" && sha256sum "$windows.zip" "$linux.tar.gz" >SHA256SUMS)

echo "$out/$windows.zip"
echo "$out/$linux.tar.gz"
echo "$out/SHA256SUMS"
