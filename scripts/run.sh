#!/usr/bin/env bash
# Installs what is missing, builds Quorvel and starts it.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

ensure_packages "${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}"
configure_and_build "$ROOT/build" -DQUORVEL_BUILD_TESTS=OFF

exec "$ROOT/build/src/app/quorvel"
