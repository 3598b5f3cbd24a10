#!/bin/sh
# Installs Quorvel @VERSION@ from this folder for the user who runs it, into ~/.local or the folder given,
# or removes what an earlier run installed there.
#
#   ./install.sh [PREFIX]               install (PREFIX defaults to ~/.local)
#   ./install.sh --uninstall [PREFIX]   remove what was installed, keeping the settings file
#
# PREFIX/bin/quorvel, its menu entry in PREFIX/share/applications, its icons in PREFIX/share/icons and
# its AppStream file in PREFIX/share/metainfo; PREFIX/share/quorvel/ keeps the list of what was installed
# and a copy of this script for --uninstall.
# The program keeps its settings beside itself, in PREFIX/bin/quorvel.ini, so PREFIX must be a folder of
# the user's own: run this without sudo, as the user who will use Quorvel.
set -eu

app_id=io.github.quorvel.Quorvel
here=$(cd "$(dirname "$0")" && pwd)

uninstall=0
case ${1:-} in
-h | --help)
    sed -n '2,12s/^# \{0,1\}//p' "$0"
    exit 0
    ;;
--uninstall)
    uninstall=1
    shift
    ;;
-*)
    echo "usage: $0 [--uninstall] [PREFIX]" >&2
    exit 2
    ;;
esac
if [ $# -gt 1 ]; then
    echo "usage: $0 [--uninstall] [PREFIX]" >&2
    exit 2
fi
prefix=${1:-${HOME:?}/.local}
manifest_folder=$prefix/share/quorvel
manifest=$manifest_folder/installed

if [ "$uninstall" -eq 1 ]; then
    if [ ! -f "$manifest" ]; then
        echo "Nothing to remove: $manifest, the list of what install.sh installed, does not exist." >&2
        exit 1
    fi
    # Files first, then the folders the installation made, deepest first, where they are empty: the
    # settings file, and anything else the user put there, stays.
    sed -n 's/^file //p' "$manifest" | while IFS= read -r file; do
        rm -f "$prefix/$file"
    done
    folders=$(sed -n 's/^folder //p' "$manifest" | sort -r)
    rm -f "$manifest"
    printf '%s\n' "$folders" | while IFS= read -r folder; do
        [ -z "$folder" ] || rmdir "$prefix/$folder" 2>/dev/null || true
    done
    echo "Removed Quorvel from $prefix."
    [ ! -f "$prefix/bin/quorvel.ini" ] || echo "Its settings stay in $prefix/bin/quorvel.ini."
    exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
    echo "error: run install.sh as the user who will use Quorvel, without sudo: the program keeps its" >&2
    echo "settings beside itself, in a folder that user must be able to write." >&2
    exit 1
fi

# VERSION is at least 6.4: a package's version such as 6.4.2+dfsg-10, 1:6.2.4-1 or 6.10.0-2.fc42.
qt_version_ok() {
    upstream=$(printf '%s\n' "$1" | sed -e 's/^[0-9]*://' -e 's/[^0-9.].*$//')
    [ -n "$upstream" ] && [ "$(printf '%s\n' 6.4 "$upstream" | sort -t. -k1,1n -k2,2n | head -n 1)" = 6.4 ]
}

# How to get Qt 6.4 or later here: the package to install, named only where this system's package
# manager offers it in a version new enough; otherwise the systems Quorvel runs on.
qt_hint() {
    offered=''
    if command -v apt-cache >/dev/null 2>&1; then
        offered=$(apt-cache policy libqt6widgets6 2>/dev/null | sed -n 's/^ *Candidate: *//p' | head -n 1)
        if [ -n "$offered" ] && [ "$offered" != '(none)' ] && qt_version_ok "$offered"; then
            echo "Install it with:  sudo apt install libqt6widgets6"
            return
        fi
    elif command -v dnf >/dev/null 2>&1; then
        offered=$(dnf -q repoquery --latest-limit 1 --qf '%{version}\n' qt6-qtbase-gui 2>/dev/null | head -n 1)
        if [ -n "$offered" ] && qt_version_ok "$offered"; then
            echo "Install it with:  sudo dnf install qt6-qtbase-gui"
            return
        fi
    fi
    if [ -n "$offered" ] && [ "$offered" != '(none)' ]; then
        echo "This system's packages offer Qt ${upstream:-$offered} only: the system is too old for Quorvel."
    elif command -v apt-cache >/dev/null 2>&1 || command -v dnf >/dev/null 2>&1; then
        echo "This system's packages offer no Qt 6 Widgets: the system is too old for Quorvel."
    fi
    echo "Quorvel runs on Debian 12, Ubuntu 24.04, Fedora 38 and later releases, or any system with Qt 6.4"
    echo "or later."
}

# The libraries the program needs, as this system's loader finds them: a missing library or one too
# old (a version such as Qt_6.4 not found) stops the installation before anything is copied.
if ! command -v ldd >/dev/null 2>&1; then
    echo "warning: no ldd here: whether the libraries Quorvel needs are installed was not checked" >&2
else
    problems=$(ldd "$here/quorvel" 2>&1 | sed -n -e 's/^[[:space:]]*\([^ ]*\) => not found.*/\1 is missing/p' \
        -e "s/^.*: \\([^:]*\\): version \`\\([^']*\\)' not found.*/\\1 is too old (it lacks version \\2)/p" |
        sort -u)
    if [ -n "$problems" ]; then
        echo "Quorvel was not installed: it cannot start on this system yet." >&2
        printf '%s\n' "$problems" | sed -e 's,^.*/,,' -e 's/^/  /' >&2
        if printf '%s\n' "$problems" | grep -q 'libQt6'; then
            echo "It needs Qt 6 Widgets, version 6.4 or later." >&2
            qt_hint >&2
        fi
        exit 1
    fi
fi

mkdir -p "$prefix"
prefix=$(cd "$prefix" && pwd)
manifest_folder=$prefix/share/quorvel
manifest=$manifest_folder/installed

# Every folder made and every file put in place is listed, so that --uninstall removes exactly these.
made_folders=''
make_folder() {
    if [ ! -d "$prefix/$1" ]; then
        make_folder "$(dirname "$1")"
        mkdir "$prefix/$1"
        made_folders="$made_folders
folder $1"
    fi
}
installed_files=''
put() { # put SOURCE RELATIVE_TARGET
    make_folder "$(dirname "$2")"
    cp "$1" "$prefix/$2.new"
    chmod 644 "$prefix/$2.new"
    mv -f "$prefix/$2.new" "$prefix/$2"
    installed_files="$installed_files
file $2"
}

# A new file beside a running copy, put in place in one step.
put "$here/quorvel" bin/quorvel
chmod 755 "$prefix/bin/quorvel"

# The menu entry starts this copy wherever it lies, whether or not PREFIX/bin is on the PATH.
# (A desktop entry's quoted argument escapes " ` $ \ with a backslash, itself escaped in the file.)
exec_path=$(printf '%s' "$prefix/bin/quorvel" | sed -e 's/[\\"`$]/\\\\&/g' -e 's/%/%%/g')
entry=$(mktemp)
trap 'rm -f "$entry"' EXIT
while IFS= read -r line; do
    case $line in
    Exec=*) printf 'Exec="%s"\n' "$exec_path" ;;
    *) printf '%s\n' "$line" ;;
    esac
done <"$here/$app_id.desktop" >"$entry"
put "$entry" "share/applications/$app_id.desktop"
put "$here/$app_id.metainfo.xml" "share/metainfo/$app_id.metainfo.xml"
for icon in $(cd "$here" && find icons -type f | sort); do
    put "$here/$icon" "share/$icon"
done
put "$here/install.sh" share/quorvel/install.sh
chmod 755 "$prefix/share/quorvel/install.sh"

# A second installation over the first keeps the first one's list of the folders it made.
{
    sed -n '/^folder /p' "$manifest" 2>/dev/null || true
    printf '%s\n' "$installed_files" "$made_folders"
} | sed '/^$/d' | sort -u >"$manifest.new"
chmod 644 "$manifest.new"
mv -f "$manifest.new" "$manifest"

# Icon themes pick the new icons up at once where the theme keeps a cache. (The menu entry names no
# file types, so there is no desktop database to update.)
if command -v gtk-update-icon-cache >/dev/null 2>&1 && [ -f "$prefix/share/icons/hicolor/index.theme" ]; then
    gtk-update-icon-cache -q -t "$prefix/share/icons/hicolor" 2>/dev/null || true
fi

echo "Installed Quorvel @VERSION@ as $prefix/bin/quorvel (settings in $prefix/bin/quorvel.ini)."
# Menus read the entries in the data folders the desktop names; another prefix's entry is not seen.
data_home=${XDG_DATA_HOME:-${HOME:-/nonexistent}/.local/share}
case ":$data_home:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}:" in
*":$prefix/share:"* | *":$prefix/share/:"*) ;;
*)
    echo "The menu does not show it: desktops read menu entries from $data_home and XDG_DATA_DIRS, not"
    echo "from $prefix/share. Start it as $prefix/bin/quorvel, or install into ~/.local."
    ;;
esac
echo "To remove it: $prefix/share/quorvel/install.sh --uninstall $prefix"
