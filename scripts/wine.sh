# Sourced: one Wine prefix for the whole run, made fresh in a temporary folder and shared by every
# Windows program that the run starts. wine_start creates it and keeps its wineserver running;
# wine_stop ends the wineserver and removes the prefix (call it from the caller's EXIT trap).
# Needs wine (Debian: wine and wine64).

wine_start() {
    export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
    WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-wine.XXXXXX")
    # Without a display wineboot returns before the prefix is ready; wineserver -w waits for it.
    wineboot -i >/dev/null 2>&1 && wineserver -w || return 1
    # Kept running, so that each program does not start a wineserver of its own; Wine's own services
    # start now, with no output of the caller's to hold open (a test runner waits for its pipes).
    wineserver -p && wine cmd.exe /c exit </dev/null >/dev/null 2>&1
}

wine_stop() {
    [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ] || return 0
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    rm -rf "$WINEPREFIX"
    unset WINEPREFIX
}
