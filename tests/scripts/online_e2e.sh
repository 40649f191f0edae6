#!/usr/bin/env bash
# Plays the real game online on a virtual X server with real X input (xdotool), against the
# stateful test service (gj_test_service) on 127.0.0.1: the intro and the title page with the
# points table; a game of more than 10 s played logged out and submitted under a guest name typed
# into the guest dialog, and the trophy it wins (trophy 4, a score submitted online) on the
# trophy wall; the login dialog on the options page (name and token typed); a second game of
# more than 10 s, submitted at its end for the user; the time table; SUBMIT once more (nothing
# goes out again); the logout and the exit. The player steers by what the screen shows
# (tests/scripts/e2e_player.py, through e2e_screen.py play); a game that still ends within 10 s
# submits nothing and is played again. Checks the exit code, the log, that no file of the run holds the token, the
# records in "config.ini", and that the service's final state holds the guest's two scores with
# the guest's name and the user's two with the user's. Keeps a PNG screenshot of each page.
# Usage: online_e2e.sh <built game folder> <gj_test_service program> <output folder> [WIDTHxHEIGHT]
set -euo pipefail

usage="usage: online_e2e.sh GAME_FOLDER TEST_SERVICE OUTPUT_FOLDER [WIDTHxHEIGHT]"
built="$(cd "${1:?$usage}" && pwd)"
service_program="${2:?$usage}"
out="${3:?$usage}"
# 320x240: the software renderer draws the game there at about 30 frames a second on a busy
# two-core machine (17-23 at 400x300), and the player needs every frame.
size="${4:-320x240}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=tests/scripts/e2e_common.sh
source "$here/e2e_common.sh"

USER_NAME="e2e-player"
USER_TOKEN="e2e-token-7f41c2"
GUEST_NAME="e2e-guest"

start_service "$USER_NAME" "$USER_TOKEN"
start_display "$size"
start_game

# The automatic login finds no credentials and no saved token, so the tables are fetched
# without a user.
wait_answered /scores/tables/ 0 60 || fail "the tables were not fetched at the start"
page title 180 click:skip --retry 6
shot 01-title-points-table

# Plays games until one lasts more than 10 s (SUBMIT lit on its results page, or, logged in,
# its scores sent); at most twenty: the player lived past 10 s in about four games of five when
# first measured on two cores, in about half on two cores that other work shared.
# Leaves in fetches how often the tables' scores were fetched before the long game.
fetches=0
play_long_game() {
    local name="$1" logged_in="$2" adds attempt
    for attempt in $(seq 20); do
        adds="$(answered /scores/add/)"
        fetches="$(answered /scores/)"
        page title 60
        # START GAME, then the player keeps the rock on the floor for 12.5 s of game time and
        # drops it.
        screen play 12.5 || fail "the game did not end"
        page results 60
        if [ "$logged_in" = yes ]; then
            if wait_answered /scores/add/ "$((adds + 1))" 30; then return 0; fi
        elif screen is results-submittable; then
            return 0
        fi
        echo "game $attempt ended within 10 s: playing again"
        page title 60 click:lower
    done
    fail "no game lasted more than 10 s"
}

# Logged out: SUBMIT opens the guest dialog, the name box takes the input at once (the name is
# typed, cleared and typed again until two typings show alike in the box); OK submits to both
# tables under that name, and each table's scores are fetched again for the new entry.
play_long_game guest no
shot 02-results-guest-game
page dialog 60 click:upper
shot 03-guest-dialog
check "the login box is grey on the guest dialog" screen boxes-grey login-box
screen type guest-name-box "$GUEST_NAME" || fail "the guest's name could not be typed (screen in $out/missed-guest-name-box.png)"
shot 04-guest-name-typed
adds="$(answered /scores/add/)"
fetches="$(answered /scores/)"
page results-done 60 click:dialog-ok
wait_answered /scores/add/ "$((adds + 1))" 30 || fail "the guest's scores did not go out to both tables"
wait_answered /scores/ "$((fetches + 1))" 30 || fail "the tables were not fetched again after the guest's scores"
page results-done 30
shot 05-results-guest-submitted
page trophy-wall 60 click:side-trophy
shot 06-trophy-wall-guest
check "the trophy wall shows trophy 4 won (a score submitted online)" screen trophy-won 4 11
page title 60 click:lower

# The options page and the login dialog; the user-name box takes the input at once, Tab moves
# it to the token box (pressed again only once the game has drawn frames since without it: a
# second Tab would move it back). Each text is typed until two typings show alike. Return is
# pressed again while the service has had no login (a Return while the login is on its way, or
# after it, does nothing).
page options-logged-out 60 click:side-config
shot 07-options-logged-out
page dialog 60 click:options-login
shot 08-login-dialog
screen type user-name-box "$USER_NAME" || fail "the user name could not be typed (screen in $out/missed-user-name-box.png)"
page input:token 30 key:Tab --retry 2
screen type token-box "$USER_TOKEN" || fail "the token could not be typed (screen in $out/missed-token-box.png)"
shot 09-login-typed
logins="$(answered /users/auth/)"
for attempt in 1 2 3; do
    screen "do" key:Return
    wait_answered /users/auth/ "$logins" 20 && break
    [ "$attempt" -lt 3 ] || fail "Return did not send the login"
    echo "Return sent no login: again"
done
wait_answered /sessions/open/ 0 30 || fail "the login did not go through"
wait_answered /trophies/ 0 30 || fail "the trophies were not fetched after the login"
page options-logged-in 30
shot 10-options-logged-in

# Logged in: a long game's result goes out at game over, to both tables, and each table's
# scores and the user's best are fetched again.
play_long_game user yes
wait_answered /scores/ "$((fetches + 1))" 30 || fail "the tables were not fetched again after the user's scores"
page results-done 30
shot 11-results-user-submitted-points-table
# SUBMIT once more: the result is submitted already, nothing may go out again. The click is held
# down and up each until the game has drawn two frames, so the game has seen it; the time table
# (clicked again until it shows, the mouse then moved off the side buttons) comes after it.
adds="$(answered /scores/add/)"
screen "do" click:upper
page results-time 30 click:side-time move:skip
shot 12-results-time-table
[ "$(answered /scores/add/)" -eq "$adds" ] || fail "SUBMIT sent the submitted result again"

# Back to the title page, the logout on the options page (clicked again only once the game has
# drawn frames since without it: a second click would open the login dialog), the exit.
page title 60 click:lower
page options-logged-in 60 click:side-config
closes="$(answered /sessions/close/)"
page options-logged-out 60 click:options-login
wait_answered /sessions/close/ "$closes" 30 || fail "the logout did not close the session"
shot 13-options-logged-out-again
quit_game 14-exit-question
stop_service
keep

# The token is typed, sent and kept in memory only: no file of the run may hold it.
if grep -r -a -l -D skip -F "$USER_TOKEN" "$scratch" >/dev/null 2>&1; then
    fail "the token is in a file: $(grep -r -a -l -D skip -F "$USER_TOKEN" "$scratch" | tr '\n' ' ')"
fi
echo "config.ini: Guest $(setting Game Guest), Trophy $(setting Game Trophy), Name '$(setting Game Name)'"
check "\"Game\"/\"Guest\" is the guest's name" [ "$(setting Game Guest)" = "$GUEST_NAME" ]
check "\"Game\"/\"Trophy\" holds trophy 4 (bit 4), won logged out" awk -v v="$(setting Game Trophy)" 'BEGIN { exit !(int(v / 16) % 2 == 1) }'

scores="$(grep "^score	" "$state" || true)"
echo "scores stored by the service:"
echo "$scores"
[ "$(echo "$scores" | grep -c .)" -eq 4 ] || fail "the service holds $(echo "$scores" | grep -c .) scores, not four"
for who in "guest:$GUEST_NAME" "user:$USER_NAME"; do
    points="$(echo "$scores" | awk -F '\t' -v who="$who" '$2 == 19508 && $5 == who' || true)"
    time_entry="$(echo "$scores" | awk -F '\t' -v who="$who" '$2 == 19695 && $5 == who' || true)"
    [ "$(echo "$points" | grep -c .)" -eq 1 ] && [ "$(echo "$time_entry" | grep -c .)" -eq 1 ] || fail "not one score per table for $who"
    IFS=$'\t' read -r _ _ points_sort points_text _ _ <<<"$points"
    IFS=$'\t' read -r _ _ time_sort time_text _ _ <<<"$time_entry"
    [ "$points_text" = "$points_sort Points" ] || fail "$who: points entry '$points_text' does not match its sort $points_sort"
    [ "$time_text" = "$((time_sort / 100)).$(((time_sort % 100) / 10)) Seconds" ] || fail "$who: time entry '$time_text' does not match its sort $time_sort"
    [ "$time_sort" -ge 1000 ] || fail "$who: a time below 10 s was submitted"
done
[ "$checks_failed" -eq 0 ] || fail "$checks_failed checks failed"
passed=1
echo "online end-to-end run passed ($size); screenshots in $out"
