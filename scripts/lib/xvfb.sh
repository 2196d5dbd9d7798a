#!/usr/bin/env bash
# Sourced, not run.
# SPDX-License-Identifier: MIT
# A private X server, and a window manager on it, for the scripts that show the game.
#
#   start_xvfb WORK_DIR [SCREEN]   Xvfb on a display it picks itself (-displayfd says which once
#                                  it is ready), SCREEN as Xvfb's -screen 0 takes it (default
#                                  1024x768x24); exports DISPLAY and sets xvfb_pid. -noreset
#                                  keeps the server up between the programs that use it.
#   start_window_manager           openbox on $DISPLAY, once it manages the screen; sets
#                                  window_manager_pid.
#
# Both return non-zero, with a line on standard error, if the program does not come up within
# 10 s. The caller ends the processes in its own clean-up.

start_xvfb() {
    local work=$1 screen=${2:-1024x768x24} _
    Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 "$screen" 3>"$work/display" 2>"$work/xvfb.log" &
    # shellcheck disable=SC2034 # for the caller
    xvfb_pid=$!
    for _ in $(seq 100); do
        [[ -s $work/display ]] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    if [[ ! -s $work/display ]]; then
        echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2
        return 1
    fi
    DISPLAY=:$(head -n 1 "$work/display")
    export DISPLAY
}

start_window_manager() {
    local _
    openbox --sm-disable >/dev/null 2>&1 &
    # shellcheck disable=SC2034 # for the caller
    window_manager_pid=$!
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        sleep 0.1
    done
    echo "openbox did not take over the screen" >&2
    return 1
}
