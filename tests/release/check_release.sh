#!/usr/bin/env bash
# The release step as its users meet it: scripts/package.sh run twice on this tree, the archives and
# their checksums checked, both programs run from the unpacked archives, and the two runs compared.
#
#   tests/release/check_release.sh [WORK_DIR]      default: build-release/
#
# The first run builds in WORK_DIR from this tree, as a release is made; the second one in a new
# temporary folder, from a copy of the tree's files without its Git data, sharing nothing with the
# first run but the compilers: same bytes from other paths and other build folders, paths with a space. The Windows
# program runs under Wine in WINEPREFIX when it is set (a booted prefix that nothing else uses
# meanwhile), else in a prefix of its own. Needs what scripts/test.sh installs.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=${1:-$root/build-release}
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
second=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-release.XXXXXX")
trap 'rm -rf "$second"' EXIT

step() { printf '%s: %s\n' "$(date -u +%T)" "$*"; }
failed=0
fail() {
    echo "FAIL $*"
    failed=1
}

step "first build"
epoch=$(git -C "$root" log -1 --format=%ct)
SOURCE_DATE_EPOCH=$epoch "$root/scripts/package.sh" --out "$work/dist" --build "$work/build" >/dev/null

step "archives"
(cd "$work/dist" && sha256sum --quiet --strict -c SHA256SUMS) || fail "the checksums in SHA256SUMS do not match"
python3 "$root/tests/release/check_archives.py" --build "$work/build" "$work/dist" "$epoch" "$root" "$work" "$second" ||
    fail "the archives' contents"
zip=$(find "$work/dist" -name 'quorvel-*-windows-x64.zip')
tar=$(find "$work/dist" -name 'quorvel-*-linux-x86_64.tar.gz')

# The AppStream file as unpacked, and install.sh into a prefix whose name needs quoting.
unpacked=$work/unpacked
mkdir -p "$unpacked"
tar -xzf "$tar" -C "$unpacked"
top=$unpacked/$(basename "$tar" .tar.gz)
metainfo=$(find "$top" -maxdepth 1 -name '*.metainfo.xml')
# Pedantic, with two notes accepted: the application id has capitals (it is the menu entry's name on
# every installed system), and Debian 12's AppStream predates the <developer> element.
if appstreamcli validate --pedantic --no-net "$metainfo" >"$work/appstream.log" 2>&1; then
    notes=$(grep -E '^[EWIP]: ' "$work/appstream.log" |
        grep -vE '^P: [^ ]+ cid-contains-uppercase-letter |^I: [^ ]+ unknown-tag developer$' || true)
    [ -z "$notes" ] || fail "appstreamcli validate --pedantic: $notes"
else
    fail "appstreamcli validate --pedantic --no-net: $(cat "$work/appstream.log")"
fi
# And appstream-util's rules, stricter about descriptions (each starts with a paragraph, a list needs
# one before it), which some software centres' builders apply.
appstream-util validate --nonet "$metainfo" >"$work/appstream-util.log" 2>&1 ||
    fail "appstream-util validate --nonet: $(cat "$work/appstream-util.log")"
desktop=$(find "$top" -maxdepth 1 -name '*.desktop')
desktop_notes=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$desktop_notes" ] ||
    fail "desktop-file-validate: $desktop_notes"
# install.sh as an ordinary user (as root, as nobody), into a prefix whose name needs quoting: the files,
# the menu entry, no hint about Qt while Qt is there; then --uninstall, which leaves only the settings.
as_user=()
[ "$(id -u)" -ne 0 ] || as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
homes=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-install.XXXXXX")
trap 'rm -rf "$second" "$homes"' EXIT
chmod 755 "$homes"
# The release as unpacked where that user can reach it: the work folder may be closed to others.
cp -a "$top" "$homes/release"
top=$homes/release
chmod -R a+rX "$top"
prefix="$homes/a home's \$prefix"
mkdir "$prefix"
[ ${#as_user[@]} -eq 0 ] || chown 65534:65534 "$prefix"
app_id=$(basename "$metainfo" .metainfo.xml)
if "${as_user[@]}" env HOME=/nonexistent "$top/install.sh" "$prefix" >"$work/install.log" 2>&1; then
    for file in bin/quorvel "share/applications/$app_id.desktop" "share/metainfo/$app_id.metainfo.xml" \
        share/icons/hicolor/16x16/apps/quorvel.png share/icons/hicolor/256x256/apps/quorvel.png; do
        [ -f "$prefix/$file" ] || fail "install.sh did not install $file"
    done
    cmp -s "$top/quorvel" "$prefix/bin/quorvel" || fail "install.sh installed another program"
    [ -x "$prefix/bin/quorvel" ] || fail "install.sh installed the program without its executable bit"
    exec_line=$(grep '^Exec=' "$prefix/share/applications/$app_id.desktop" || true)
    want="Exec=\"$homes/a home's \\\\\$prefix/bin/quorvel\""
    [ "$exec_line" = "$want" ] || fail "installed desktop entry: $exec_line, want $want"
    ! grep -q 'apt install' "$work/install.log" || fail "install.sh asks for Qt, which is there: $(cat "$work/install.log")"
    grep -q 'menu does not show it' "$work/install.log" ||
        fail "install.sh does not say that a prefix outside the data folders gives no menu entry"
    printf '[TimerEn]\r\n1=1\r\n' >"$prefix/bin/quorvel.ini"
    if "${as_user[@]}" env HOME=/nonexistent "$prefix/share/quorvel/install.sh" --uninstall "$prefix" \
        >"$work/uninstall.log" 2>&1; then
        left=$(cd "$prefix" && find . -mindepth 1 | sort | tr '\n' ' ')
        [ "$left" = "./bin ./bin/quorvel.ini " ] || fail "install.sh --uninstall left $left, want bin/quorvel.ini alone"
    else
        fail "install.sh --uninstall: $(cat "$work/uninstall.log")"
    fi
else
    fail "install.sh $prefix: $(cat "$work/install.log")"
fi
# With a Qt older than 6.4 (stand-ins without its version Qt_6.4): nothing installed, a failure that
# names the package; and as root it refuses, since the program could not save for its users.
mkdir "$homes/old-qt"
printf 'void stand_in(void) {}\n' >"$homes/old-qt/stand_in.c"
printf 'Qt_6 { global: stand_in; local: *; };\n' >"$homes/old-qt/versions"
for library in Core Gui Widgets; do
    gcc -shared -fPIC -o "$homes/old-qt/libQt6$library.so.6" -Wl,-soname,"libQt6$library.so.6" \
        -Wl,--version-script="$homes/old-qt/versions" "$homes/old-qt/stand_in.c"
done
chmod -R a+rX "$homes/old-qt"
mkdir "$homes/old"
[ ${#as_user[@]} -eq 0 ] || chown 65534:65534 "$homes/old"
if "${as_user[@]}" env HOME=/nonexistent LD_LIBRARY_PATH="$homes/old-qt" "$top/install.sh" "$homes/old/prefix" \
    >"$work/install-old-qt.log" 2>&1; then
    fail "install.sh succeeded with a Qt older than 6.4: $(cat "$work/install-old-qt.log")"
else
    # (This system's apt offers libqt6widgets6 6.4 or later: the one package to name.)
    grep -q "Qt_6.4" "$work/install-old-qt.log" && grep -q 'sudo apt install libqt6widgets6' "$work/install-old-qt.log" ||
        fail "install.sh with an old Qt does not say so and name the package: $(cat "$work/install-old-qt.log")"
    [ ! -e "$homes/old/prefix" ] || fail "install.sh with an old Qt installed something"
fi
# The advice with an old Qt follows what the package manager offers (stand-ins for apt-cache and dnf on
# the PATH): the package is named only where it comes in 6.4 or later; elsewhere (Debian 11 has no
# libqt6widgets6, Ubuntu 22.04 only 6.2) the system is too old, and the systems that work are named.
mkdir "$homes/no-managers"
for tool in /usr/bin/* /bin/*; do
    case ${tool##*/} in apt-cache | dnf) ;; *) [ -e "$homes/no-managers/${tool##*/}" ] || ln -s "$tool" "$homes/no-managers/" ;; esac
done
hint_case=0
qt_hint_case() { # MANAGER|none "ITS OUTPUT" "WANTED TEXT" "UNWANTED TEXT"
    hint_case=$((hint_case + 1))
    local tools=$homes/tools-$hint_case search=$homes/no-managers log=$work/install-qt-hint-$hint_case.log
    mkdir "$tools"
    if [ "$1" != none ]; then
        printf '#!/bin/sh\nprintf "%%s\\n" "%s"\n' "$2" >"$tools/$1"
        chmod 755 "$tools/$1"
        [ "$1" = dnf ] || search=$PATH
    fi
    chmod -R a+rX "$tools"
    if "${as_user[@]}" env HOME=/nonexistent PATH="$tools:$search" LD_LIBRARY_PATH="$homes/old-qt" \
        "$top/install.sh" "$homes/old/prefix" >"$log" 2>&1; then
        fail "install.sh succeeded with a Qt older than 6.4 ($1 offering '$2')"
    fi
    grep -qF "$3" "$log" || fail "install.sh with $1 offering '$2' does not say '$3': $(cat "$log")"
    ! grep -qF "$4" "$log" || fail "install.sh with $1 offering '$2' says '$4': $(cat "$log")"
    [ ! -e "$homes/old/prefix" ] || fail "install.sh with an old Qt installed something"
}
qt_hint_case apt-cache "" "packages offer no Qt 6 Widgets: the system is too old" "apt install"
qt_hint_case apt-cache "  Candidate: (none)" "packages offer no Qt 6 Widgets: the system is too old" "apt install"
qt_hint_case apt-cache "  Candidate: 6.2.4+dfsg-2ubuntu1" "offer Qt 6.2.4 only: the system is too old" "apt install"
qt_hint_case apt-cache "  Candidate: 6.4.2+dfsg-10" "sudo apt install libqt6widgets6" "the system is too old"
qt_hint_case dnf "" "packages offer no Qt 6 Widgets: the system is too old" "dnf install"
qt_hint_case dnf "6.10.1" "sudo dnf install qt6-qtbase-gui" "apt install"
qt_hint_case none "" "Quorvel runs on Debian 12, Ubuntu 24.04, Fedora 38" "Install it with"
if [ "$(id -u)" -eq 0 ] && HOME=/nonexistent "$top/install.sh" "$homes/root" >"$work/install-root.log" 2>&1; then
    fail "install.sh installed as root, where the program could not save for its users"
fi

step "the Linux program from its archive"
python3 "$root/tests/release/run_unpacked.py" native "$tar" "$work/e2e-native" || fail "the unpacked Linux program"
step "the Windows program from its archive, under Wine"
python3 "$root/tests/release/run_unpacked.py" wine "$zip" "$work/e2e-wine" || fail "the unpacked Windows program"

step "second build, elsewhere"
copy="$second/source tree"
mkdir "$copy"
(cd "$root" && git ls-files -z --cached --others --exclude-standard |
    tar --null -T - --ignore-failed-read --warning=no-failed-read -cf -) | tar -xf - -C "$copy"
SOURCE_DATE_EPOCH=$epoch "$copy/scripts/package.sh" --out "$second/dist" --build "$second/build folder" \
    >/dev/null 2>"$work/second.log" || { cat "$work/second.log"; fail "the second build"; }
for file in "$(basename "$zip")" "$(basename "$tar")" SHA256SUMS; do
    cmp "$work/dist/$file" "$second/dist/$file" || fail "$file differs between two builds of the same tree"
done

step "done"
exit $failed
