#!/usr/bin/env bash
# Installs what is missing, builds Quorvel and starts it. Without a display, it runs on a virtual X
# server and keeps a screenshot of it up to date until stopped with Ctrl+C.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

headless=false
[ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && headless=true

if $headless; then
    ensure_packages "${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}" "${HEADLESS_PACKAGES[@]}"
else
    ensure_packages "${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}"
fi
configure_and_build run "$ROOT/build-run"
program="$ROOT/build-run/src/app/quorvel"

if ! $headless; then
    exec "$program"
fi

exec "$ROOT/scripts/headless.sh" "$program" "$ROOT/build-run"
