#!/usr/bin/env bash
# Plays the real game on a virtual X server with real X input (xdotool), against the test service
# on 127.0.0.1 (nobody logs in): the intro, the title page, the options page (LOW and the volume
# slider), a game paused, the abort question cancelled, the game resumed and falling early
# (trophy 1, won logged out), the results page, the trophy wall, RETURN, a second game paused and
# aborted (OK on the abort question), EXIT and the exit question. Every page is waited for by
# what the screen shows, and every click, drag or key is done again while its page does not
# come, once the game has drawn frames since (tests/scripts/e2e_screen.py wait). Checks the menu
# boxes' colour (grey 0.05) on the title, pause and results pages, the volume slider's handle,
# the won trophy on the wall, and after EXIT the settings and records in "config.ini"; keeps a
# PNG screenshot of each page.
# Usage: menu_e2e.sh <built game folder> <output folder> [WIDTHxHEIGHT] [layout]
#   The size defaults to 400x300, small enough for the software renderer to keep its frames
#   short on a busy machine; "layout" runs only the title and results pages (for 1024x768).
set -euo pipefail

built="$(cd "${1:?usage: menu_e2e.sh GAME_FOLDER OUTPUT_FOLDER [WIDTHxHEIGHT] [layout]}" && pwd)"
out="${2:?usage: menu_e2e.sh GAME_FOLDER OUTPUT_FOLDER [WIDTHxHEIGHT] [layout]}"
size="${3:-400x300}"
flows="${4:-all}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=tests/scripts/e2e_common.sh
source "$here/e2e_common.sh"

start_service e2e-player e2e-token-7f41c2
start_display "$size"
start_game
# The credits, on black.
page intro 60
shot 01-intro

# A click skips the intro.
page title 180 click:skip --retry 6
check "the boxes are grey on the title page" screen boxes-grey
shot 02-title

if [ "$flows" = all ]; then
    # The options page: LOW, and the volume slider from 7 down to 3.
    page options 60 click:side-config
    shot 03-options
    page options-low 60 click:low
    page volume:3 60 drag:volume-7:volume-3
    shot 04-options-changed

    # A game, paused with Escape (not in the first second, the fade from the title: the key is
    # pressed again until the pause page shows, but only once the game has drawn frames since
    # without it, so a press still on its way never resumes the game); ABORT asks, cancel goes
    # back to the pause page, Escape resumes. Without steering the rock then falls into the first row of holes, within
    # 10 s: trophy 1. A game that ends before its pause is left by RETURN and another one started.
    paused=0
    for attempt in 1 2 3 4; do
        page play 60 click:upper
        if screen wait pause 20 key:Escape --retry 1.5; then
            paused=1
            break
        fi
        echo "the game ended before its pause: another one"
        page results 60
        page title 60 click:lower
    done
    [ "$paused" -eq 1 ] || fail "no game could be paused"
    check "the boxes are grey on the pause page" screen boxes-grey
    shot 05-pause
    page question 60 click:lower
    shot 06-abort-question
    page pause 60 click:question-cancel
    page play 60 key:Escape --retry 3
    shot 07-game-resumed
else
    page play 60 click:upper
fi
page results 180
# The check waits for the page's fade to end.
check "the boxes are grey on the results page" screen boxes-grey
shot 08-results
if [ "$flows" = all ]; then
    page trophy-wall 60 click:side-trophy
    shot 09-trophy-wall
    check "the trophy wall shows trophy 1 won" screen trophy-won 1 0
    page title 60 click:lower
    # A second game, paused and aborted: OK on the abort question ends it.
    for attempt in 1 2 3 4; do
        page play 60 click:upper
        screen wait pause 20 key:Escape --retry 1.5 && break
        echo "the game ended before its pause: another one"
        page results 60
        page title 60 click:lower
    done
    page question 60 click:lower
    page title 60 click:question-ok
else
    page title 60 click:lower
fi

# EXIT, OK.
quit_game 10-exit-question
keep

if [ "$flows" = all ]; then
    echo "config.ini: Quality $(setting Graphics Quality), SoundVolume $(setting Audio SoundVolume), MusicVolume $(setting Audio MusicVolume), Trophy $(setting Game Trophy)"
    check "\"Graphics\"/\"Quality\" is 0 (LOW)" [ "$(setting Graphics Quality)" = 0 ]
    # The handle follows the mouse to the pixel: 3 within a pixel's step of the slider.
    check "\"Audio\"/\"SoundVolume\" is about 3" awk -v v="$(setting Audio SoundVolume)" 'BEGIN { exit !(v != "" && v > 2.7 && v < 3.3) }'
    check "\"Audio\"/\"MusicVolume\" is about 0.21" awk -v v="$(setting Audio MusicVolume)" 'BEGIN { exit !(v != "" && v > 0.189 && v < 0.231) }'
    check "\"Game\"/\"Trophy\" holds trophy 1 (bit 1)" awk -v v="$(setting Game Trophy)" 'BEGIN { exit !(int(v / 2) % 2 == 1) }'
fi
stop_service
[ "$checks_failed" -eq 0 ] || fail "$checks_failed checks failed"
passed=1
echo "menu end-to-end run passed ($size, $flows); screenshots in $out"
