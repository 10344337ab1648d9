# shellcheck shell=bash
# Shared by the Wine harness scripts; sourced, never run.
#
# Every script that sources this owns what it starts: one Xvfb (by PID) and the wineserver of
# one prefix (ended with `wineserver -k` under that WINEPREFIX). Nothing is ever ended by name,
# so a developer's own Wine session or a second test run on the same machine is left alone.

VELMORA_REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
VELMORA_BUILD_DIR="${VELMORA_BUILD_DIR:-$VELMORA_REPO/build/win32}"

say() { echo "${0##*/}: $*" >&2; }

# shellcheck source=tools/ia32.sh
source "$VELMORA_REPO/tools/ia32.sh"

# The Wine that runs the tests: 8 is this Debian 12 machine's own; 10 is Debian 13's, in the
# root that tools/setup-wine10.sh makes, and every Wine or X program of it (wine, wineboot,
# wineserver, Xvfb) is started through tools/wine/in-root.sh. Each Wine has its own template
# prefix and runs under the build tree; its files are under WINE_FILES.
VELMORA_WINE="${VELMORA_WINE:-8}"
case "$VELMORA_WINE" in
8)
    WINE_DIR="$VELMORA_BUILD_DIR/wine"
    WINE_FILES=""
    IN_WINE=()
    ;;
10)
    WINE_DIR="$VELMORA_BUILD_DIR/wine10"
    WINE_FILES="${VELMORA_CACHE:-${HOME:-/root}/.cache/velmora}/trixie-root"
    IN_WINE=(bash "$VELMORA_REPO/tools/wine/in-root.sh")
    ;;
*)
    say "VELMORA_WINE is 8 or 10, not '$VELMORA_WINE'"
    exit 2
    ;;
esac
export VELMORA_WINE
TEMPLATE="$WINE_DIR/template"

# The build the prefix is for: win32 (the i686 build, whose every Wine process is 32-bit) or
# win64 (the x86-64 build, in a 64-bit prefix). A 64-bit prefix is run by Wine's 64-bit loader
# itself, not by Debian's wine command, which tries the 32-bit loader first: so the 64-bit
# build runs on a kernel that runs no 32-bit program at all.
VELMORA_WINEARCH="${VELMORA_WINEARCH:-win32}"
case "$VELMORA_WINEARCH" in
win32) WINE_LOADER=wine ;;
win64) WINE_LOADER=/usr/lib/wine/wine64 ;;
*)
    say "VELMORA_WINEARCH is win32 or win64, not '$VELMORA_WINEARCH'"
    exit 2
    ;;
esac
export VELMORA_WINEARCH

# Runs a program of the prefix (an exe, or a builtin such as wineboot or reg) under the Wine in use.
run_wine() { "${IN_WINE[@]}" "$WINE_LOADER" "$@"; }

# Bump when the recipe below changes, so that old template prefixes are rebuilt.
TEMPLATE_RECIPE=6
SCREEN_SIZE=1024x768

XVFB_PID=""
XVFB_LOG=/dev/null
OWNED_PREFIX=""

# `wine --version` of the Wine in use, for the template's stamp and for reports.
wine_version() { run_wine --version 2>/dev/null; }

# Wine as the tests need it: the build's architecture, quiet (VELMORA_WINEDEBUG gives Wine its
# channels instead, for example +timestamp,+debugstr to see the time of each OutputDebugString),
# and never asking to download Mono or Gecko. In a 64-bit prefix the processes Wine starts
# itself come from the same 64-bit loader.
wine_env() {
    export WINEARCH="$VELMORA_WINEARCH" WINEPREFIX="$1" WINEDEBUG="${VELMORA_WINEDEBUG:--all}" WINEDLLOVERRIDES="mscoree,mshtml="
    if [ "$VELMORA_WINEARCH" = win64 ]; then
        export WINELOADER="$WINE_LOADER"
    fi
}

# Starts a private X server. -displayfd lets Xvfb pick a free display number itself and tell us
# once it accepts clients, so parallel runs never race for a number or poll a socket.
start_xvfb() {
    local numfile deadline n=""
    numfile="$(mktemp "${TMPDIR:-/tmp}/velmora-display.XXXXXX")"
    "${IN_WINE[@]}" Xvfb -displayfd 3 -screen 0 "${SCREEN_SIZE}x24" -nolisten tcp -noreset 3>"$numfile" >>"$XVFB_LOG" 2>&1 &
    XVFB_PID=$!
    deadline=$((SECONDS + 30))
    while [ $SECONDS -lt $deadline ] && kill -0 "$XVFB_PID" 2>/dev/null; do
        # A whole line means Xvfb has written the number and listens.
        if read -r n <"$numfile" && [ -n "$n" ]; then break; fi
        n=""
        sleep 0.05
    done
    rm -f "$numfile"
    if [ -z "$n" ]; then
        say "Xvfb did not come up"
        return 1
    fi
    export DISPLAY=":$n"
}

stop_xvfb() {
    [ -n "$XVFB_PID" ] || return 0
    if kill -0 "$XVFB_PID" 2>/dev/null; then
        kill -TERM "$XVFB_PID" 2>/dev/null || true
        local deadline=$((SECONDS + 10))
        while kill -0 "$XVFB_PID" 2>/dev/null && [ $SECONDS -lt $deadline ]; do sleep 0.05; done
        kill -KILL "$XVFB_PID" 2>/dev/null || true
    fi
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=""
}

# The processes of this run other than this script and its Xvfb: each carries the run's mark
# in the environment it started with. Read with builtins only, so the scan adds none of its own.
run_processes() {
    [ -n "${VELMORA_RUN_DIR:-}" ] || return 0
    local p pid entry
    for p in /proc/[0-9]*; do
        pid="${p#/proc/}"
        if [ "$pid" = "$$" ] || [ "$pid" = "$BASHPID" ] || [ "$pid" = "$XVFB_PID" ]; then
            continue
        fi
        while IFS= read -r -d '' entry; do
            if [ "$entry" = "VELMORA_RUN_DIR=$VELMORA_RUN_DIR" ]; then
                echo "$pid"
                break
            fi
        done 2>/dev/null <"$p/environ"
    done
}

# Ends every Wine process of the prefix this script owns (the program, explorer's desktop,
# services), then waits, with a bound, until its wineserver is gone.
stop_wine() {
    [ -n "$OWNED_PREFIX" ] || return 0
    WINEPREFIX="$OWNED_PREFIX" "${IN_WINE[@]}" wineserver -k >/dev/null 2>&1 || true
    WINEPREFIX="$OWNED_PREFIX" timeout 15 "${IN_WINE[@]}" wineserver -w >/dev/null 2>&1 || true
    # A process still starting when the server went (rpcss.exe, on a loaded machine) escapes
    # the kill and brings up a server of its own. Every one with this run's mark is this run's.
    local pids
    for _ in 1 2 3; do
        pids="$(run_processes)"
        [ -n "$pids" ] || break
        # shellcheck disable=SC2086 # one id per word
        kill -KILL $pids 2>/dev/null || true
        sleep 0.2
        WINEPREFIX="$OWNED_PREFIX" "${IN_WINE[@]}" wineserver -k >/dev/null 2>&1 || true
    done
}

# A 64-bit prefix made where no 32-bit program runs misses what Wine's 32-bit half writes into the
# 32-bit view of the registry, which every 64-bit Windows has: where the 32-bit Program Files is
# (a 64-bit installer finds it there, as $PROGRAMFILES32). Written as Windows has it.
complete_wow64_view() {
    [ "$VELMORA_WINEARCH" = win64 ] || return 0
    local key='HKLM\Software\Microsoft\Windows\CurrentVersion'
    run_wine reg query "$key" /v ProgramFilesDir /reg:32 >/dev/null 2>&1 && return 0
    run_wine reg add "$key" /v ProgramFilesDir /d 'C:\Program Files (x86)' /f /reg:32 &&
        run_wine reg add "$key" /v CommonFilesDir /d 'C:\Program Files (x86)\Common Files' /f /reg:32
}

# Builds the template prefix once per build tree: wineboot, then one virtual desktop with a
# task bar and notification area, so that every program draws and behaves as on Windows and
# screenshots show what a user sees. Safe to call from parallel tests: one builds, the rest wait.
prepare_template() {
    local stamp lockfd new
    if [ "$VELMORA_WINEARCH" = win32 ] && ! kernel_runs_32bit; then
        say "Wine cannot run here: $(ia32_refused_reason)"
        return 1
    fi
    if [ "$VELMORA_WINEARCH" = win64 ] && [ ! -x "$WINE_FILES$WINE_LOADER" ]; then
        say "Wine $VELMORA_WINE has no 64-bit loader at $WINE_FILES$WINE_LOADER; run tools/setup.sh"
        return 1
    fi
    stamp="recipe=$TEMPLATE_RECIPE $(wine_version) $VELMORA_WINEARCH screen=$SCREEN_SIZE"
    mkdir -p "$WINE_DIR"
    exec {lockfd}>"$WINE_DIR/template.lock"
    if ! flock -w 600 "$lockfd"; then
        say "timed out waiting for another run to prepare $TEMPLATE"
        return 1
    fi
    if [ "$(cat "$TEMPLATE/.velmora-template" 2>/dev/null)" = "$stamp" ]; then
        exec {lockfd}>&-
        return 0
    fi

    new="$TEMPLATE.new"
    rm -rf "$TEMPLATE" "$new"
    local ok=1 had_display="$XVFB_PID"
    [ -n "$had_display" ] || start_xvfb || ok=0
    if [ $ok = 1 ]; then
        # Owned while it is built, so that an interrupted build is ended like a test's prefix.
        local owned_before="$OWNED_PREFIX"
        OWNED_PREFIX="$new"
        (
            wine_env "$new"
            # Wine's own TrueType fonts (Debian's fonts-wine) are not looked for where the
            # package puts them; in the prefix's Fonts folder they are found, and title bars
            # draw their buttons with Marlett as on Windows instead of the letters that stand
            # for them.
            # From Wine 9 on, a virtual desktop has a task bar (and so a notification area) only
            # when it is named "shell" or its Desktops key says EnableShell; Wine 8 draws one
            # for any name, so "shell" gives the same desktop on both.
            timeout 300 "${IN_WINE[@]}" "$WINE_LOADER" wineboot -i &&
                cp "$WINE_FILES"/usr/share/wine/fonts/*.ttf "$new/drive_c/windows/Fonts/" &&
                run_wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d shell /f &&
                run_wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v shell /d "$SCREEN_SIZE" /f &&
                complete_wow64_view
            rc=$?
            # The registry reaches user.reg only when the server exits.
            WINEPREFIX="$new" timeout 60 "${IN_WINE[@]}" wineserver -w || rc=1
            [ $rc = 0 ] || stop_wine
            exit $rc
        ) >>"$WINE_DIR/template.log" 2>&1 || ok=0
        OWNED_PREFIX="$owned_before"
    fi
    [ -n "$had_display" ] || stop_xvfb
    if [ $ok = 1 ] && grep -q '"shell"="'"$SCREEN_SIZE"'"' "$new/user.reg"; then
        echo "$stamp" >"$new/.velmora-template"
        mv "$new" "$TEMPLATE"
    else
        say "could not prepare the Wine prefix; see $WINE_DIR/template.log"
        rm -rf "$new"
        ok=0
    fi
    exec {lockfd}>&-
    [ $ok = 1 ]
}

# A private copy of the template, so that tests never see each other's registry or windows.
copy_template() {
    local dest="$1"
    rm -rf "$dest"
    cp -a "$TEMPLATE" "$dest"
}
