# Shared by run.sh and test.sh: package installation and the build, each quiet unless it fails.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
JOBS=${QUORVEL_JOBS:-$(nproc 2>/dev/null || echo 2)}

BUILD_PACKAGES=(cmake ninja-build g++ pkgconf qt6-base-dev qt6-base-dev-tools libgl-dev)
BENCH_PACKAGES=(libbenchmark-dev libx11-dev)
RUN_PACKAGES=(fonts-noto-cjk)
HEADLESS_PACKAGES=(xvfb xauth imagemagick)
# A Wayland session without XWayland for the window-position test: weston's headless compositor.
WAYLAND_PACKAGES=(weston qt6-wayland)
# The Windows build (mingw-w64, GoogleTest from Debian's sources) and Wine to run it.
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix googletest wine wine64)
# The release archives: the Windows cross build, the AppStream checks (appstreamcli, and appstream-util,
# which is stricter about descriptions), the desktop entry check, the archive writer.
PACKAGE_PACKAGES=(g++-mingw-w64-x86-64-posix python3 appstream appstream-util desktop-file-utils)
# Remaking the captions' font from Noto Sans CJK (src/app/fonts/make_captions_font.py).
FONT_PACKAGES=(python3-fonttools fonts-noto-cjk)
# A FAT stick for the settings file's tests: an image made with mkfs.vfat, mounted through FUSE.
STICK_PACKAGES=(dosfstools fusefat)
TEST_PACKAGES=(clang-format git libgtest-dev libgmock-dev qt6-base-private-dev "${BENCH_PACKAGES[@]}" locales python3 xdotool
               at-spi2-core python3-pyatspi
               openbox dbus x11-utils clang libclang-rt-14-dev "${HEADLESS_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}"
               "${PACKAGE_PACKAGES[@]}" "${WAYLAND_PACKAGES[@]}" "${FONT_PACKAGES[@]}" unzip
               "${STICK_PACKAGES[@]}")

as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null 2>&1; then
        sudo "$@"
    else
        echo "error: installing packages needs root or sudo: $*" >&2
        return 1
    fi
}

# Installs the Debian packages among the arguments that are not installed yet.
ensure_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local log
    log=$(mktemp)
    if ! { as_root apt-get update -qq &&
           as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
               "${missing[@]}"; } >"$log" 2>&1; then
        cat "$log" >&2
        rm -f "$log"
        echo "error: could not install: ${missing[*]}" >&2
        return 1
    fi
    rm -f "$log"
}

# Runs a command with its output kept aside; shows the output only when the command fails.
quietly() {
    local log
    log=$(mktemp)
    if ! "$@" >"$log" 2>&1; then
        cat "$log" >&2
        rm -f "$log"
        echo "error: failed: $*" >&2
        return 1
    fi
    rm -f "$log"
}

# configure_and_build PRESET DIR [cmake options...]: configures DIR from one of CMakePresets.json's
# configurations, then builds it.
configure_and_build() {
    local preset=$1 dir=$2
    shift 2
    quietly cmake -S "$ROOT" --preset "$preset" -B "$dir" "$@"
    quietly cmake --build "$dir" -j "$JOBS"
}
