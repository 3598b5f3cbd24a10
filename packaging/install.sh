#!/bin/sh
# Installs Quorvel @VERSION@ from this folder for one user: into ~/.local, or into the folder given.
#
#   ./install.sh [PREFIX]
#
# PREFIX/bin/quorvel, its menu entry in PREFIX/share/applications, its icons in PREFIX/share/icons and
# its AppStream file in PREFIX/share/metainfo. The program keeps its settings beside itself, in
# PREFIX/bin/quorvel.ini, so PREFIX/bin must stay writable for the user who runs it.
set -eu

app_id=io.github.quorvel.Quorvel
here=$(cd "$(dirname "$0")" && pwd)

case ${1:-} in
-h | --help)
    sed -n '2,8s/^# \{0,1\}//p' "$0"
    exit 0
    ;;
esac
if [ $# -gt 1 ]; then
    echo "usage: $0 [PREFIX]" >&2
    exit 2
fi
prefix=${1:-${HOME:?}/.local}
mkdir -p "$prefix"
prefix=$(cd "$prefix" && pwd)

mkdir -p "$prefix/bin" "$prefix/share/applications" "$prefix/share/metainfo"
# A new file beside a running copy, put in place in one step.
cp "$here/quorvel" "$prefix/bin/.quorvel.new"
chmod 755 "$prefix/bin/.quorvel.new"
mv -f "$prefix/bin/.quorvel.new" "$prefix/bin/quorvel"

# The menu entry starts this copy wherever it lies, whether or not PREFIX/bin is on the PATH.
# (A desktop entry's quoted argument escapes " ` $ \ with a backslash, itself escaped in the file.)
exec_path=$(printf '%s' "$prefix/bin/quorvel" | sed -e 's/[\\"`$]/\\\\&/g' -e 's/%/%%/g')
while IFS= read -r line; do
    case $line in
    Exec=*) printf 'Exec="%s"\n' "$exec_path" ;;
    *) printf '%s\n' "$line" ;;
    esac
done <"$here/$app_id.desktop" >"$prefix/share/applications/$app_id.desktop"
cp "$here/$app_id.metainfo.xml" "$prefix/share/metainfo/"
(cd "$here" && find icons -type f) | while IFS= read -r icon; do
    mkdir -p "$prefix/share/$(dirname "$icon")"
    cp "$here/$icon" "$prefix/share/$icon"
done
chmod 644 "$prefix/share/applications/$app_id.desktop" "$prefix/share/metainfo/$app_id.metainfo.xml"

# Menus and icon themes pick the new files up at once where these tools exist.
if command -v update-desktop-database >/dev/null 2>&1; then
    update-desktop-database -q "$prefix/share/applications" 2>/dev/null || true
fi
if command -v gtk-update-icon-cache >/dev/null 2>&1 && [ -f "$prefix/share/icons/hicolor/index.theme" ]; then
    gtk-update-icon-cache -q -t "$prefix/share/icons/hicolor" 2>/dev/null || true
fi

echo "Installed Quorvel @VERSION@ as $prefix/bin/quorvel (settings in $prefix/bin/quorvel.ini)."
missing=$(ldd "$prefix/bin/quorvel" 2>/dev/null | sed -n 's/^[[:space:]]*\([^ ]*\) => not found.*/\1/p' | tr '\n' ' ')
if [ -n "$missing" ]; then
    echo
    echo "Quorvel cannot start yet: these libraries are missing: $missing"
fi
cat <<'HINT'
Quorvel needs Qt 6 Widgets, version 6.4 or later:
  Debian 12, Ubuntu 24.04 and later:  sudo apt install libqt6widgets6
  Fedora 38 and later:                sudo dnf install qt6-qtbase-gui
HINT
