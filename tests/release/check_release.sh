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
"$root/scripts/package.sh" --out "$work/dist" --build "$work/build" >/dev/null
epoch=$(git -C "$root" log -1 --format=%ct)

step "archives"
(cd "$work/dist" && sha256sum --quiet --strict -c SHA256SUMS) || fail "the checksums in SHA256SUMS do not match"
python3 "$root/tests/release/check_archives.py" "$work/dist" "$epoch" "$root" "$work" "$second" ||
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
desktop=$(find "$top" -maxdepth 1 -name '*.desktop')
desktop_notes=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$desktop_notes" ] ||
    fail "desktop-file-validate: $desktop_notes"
prefix="$work/a home's \$prefix"
if HOME=/nonexistent "$top/install.sh" "$prefix" >"$work/install.log" 2>&1; then
    app_id=$(basename "$metainfo" .metainfo.xml)
    for file in bin/quorvel "share/applications/$app_id.desktop" "share/metainfo/$app_id.metainfo.xml" \
        share/icons/hicolor/16x16/apps/quorvel.png share/icons/hicolor/256x256/apps/quorvel.png; do
        [ -f "$prefix/$file" ] || fail "install.sh did not install $file"
    done
    cmp -s "$top/quorvel" "$prefix/bin/quorvel" || fail "install.sh installed another program"
    [ -x "$prefix/bin/quorvel" ] || fail "install.sh installed the program without its executable bit"
    exec_line=$(grep '^Exec=' "$prefix/share/applications/$app_id.desktop" || true)
    want="Exec=\"$work/a home's \\\\\$prefix/bin/quorvel\""
    [ "$exec_line" = "$want" ] || fail "installed desktop entry: $exec_line, want $want"
    grep -q 'apt install libqt6widgets6' "$work/install.log" && grep -q 'dnf install qt6-qtbase-gui' "$work/install.log" ||
        fail "install.sh does not tell which packages supply Qt 6 Widgets: $(cat "$work/install.log")"
else
    fail "install.sh $prefix: $(cat "$work/install.log")"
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
