#!/usr/bin/env bash
# The game's token store across restarts, each call a process of its own (token_store_probe):
#   keyring     a private D-Bus session with gnome-keyring unlocked in it: the token survives
#               a restart, a token left in "config.ini" moves into the keyring, no warning;
#   no-bus      no session bus at all, and
#   no-service  a private session bus on which no Secret Service answers: the token is kept for
#               the run only, with one warning per run.
# In every case no file under the run's home folder (the game's settings and log, the keyring's
# files) may hold a token in the clear. Never touches the user's own session or keyring.
# Usage: token_store_test.sh PROBE keyring|no-bus|no-service
set -euo pipefail

probe="${1:?usage: token_store_test.sh PROBE keyring|no-bus|no-service}"
mode="${2:?usage: token_store_test.sh PROBE keyring|no-bus|no-service}"
probe="$(cd "$(dirname "$probe")" && pwd)/$(basename "$probe")"
script="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/$(basename "${BASH_SOURCE[0]}")"

OLD_TOKEN="old-config-token-5f3a9c"
NEW_TOKEN="new-login-token-8e21d7"
WARNING="Secret store"

# The checks, run inside the D-Bus session (or without one).
run_checks() {
    local remembered="$1" warnings="$2"
    local work="$HOME/game"
    local failures=0
    mkdir -p "$work"

    fail() {
        echo "FAILED: $*" >&2
        failures=$((failures + 1))
    }
    # One call of the store, its output in $reply; the log of that run is checked for its
    # warnings, and every file of the home folder for the tokens.
    reply=""
    call() {
        reply="$("$probe" "$work" "$@")" || fail "probe $* ended with an error"
        local count
        count="$(grep -c "$WARNING" "$work/logfile.html" || true)"
        [ "$count" -eq "$warnings" ] || fail "probe $*: $count store warnings in the log, expected $warnings"
        local files
        files="$(grep -r -a -l -D skip -F -e "$OLD_TOKEN" -e "$NEW_TOKEN" "$HOME" 2>/dev/null || true)"
        [ -z "$files" ] || fail "probe $*: a token is in a file: $(echo "$files" | tr '\n' ' ')"
    }
    expect() {
        local what="$1" wanted="$2"
        [ "$reply" = "token=$wanted" ] || fail "$what: got '$reply', expected 'token=$wanted'"
    }

    # An older version left the token in the settings. The run that finds it gets it, and takes
    # it out of the file; the grep in call() already checks that the file no longer holds it.
    printf '[Game]\nName = player\nToken = %s\n' "$OLD_TOKEN" >"$work/config.ini"
    call load; expect "the token of the settings" "$OLD_TOKEN"
    grep -q "^Name = player$" "$work/config.ini" || fail "the settings lost the user name"
    ! grep -qi "^Token" "$work/config.ini" || fail "the settings still have a Token key"

    if [ "$remembered" = yes ]; then
        call load; expect "the moved token after a restart" "$OLD_TOKEN"
    else
        call load; expect "the moved token after a restart" ""
    fi

    call save-load "$NEW_TOKEN"; expect "a new token in the same run" "$NEW_TOKEN"
    if [ "$remembered" = yes ]; then
        call load; expect "the new token after a restart" "$NEW_TOKEN"
    else
        call load; expect "the new token after a restart" ""
    fi

    call clear
    call load; expect "after the logout's clear" ""

    # A token in the settings is not taken when the store keeps another.
    if [ "$remembered" = yes ]; then
        call save "$NEW_TOKEN"
        printf '[Game]\nName = player\nToken = %s\n' "$OLD_TOKEN" >"$work/config.ini"
        call load; expect "the kept token over the settings' one" "$NEW_TOKEN"
        call clear
    fi

    [ "$failures" -eq 0 ] || exit 1
}

if [ "$mode" = --inner ]; then
    inner_mode="$3"
    case "$inner_mode" in
        keyring)
            # A throwaway password: with an empty one gnome-keyring would write its file in the
            # clear. It creates the "login" keyring, the default collection, and unlocks it.
            printf 'throwaway-test-password' | gnome-keyring-daemon --foreground --unlock --components=secrets >"$HOME/keyring.log" 2>&1 &
            keyring=$!
            trap 'kill "$keyring" 2>/dev/null || true; wait "$keyring" 2>/dev/null || true' EXIT
            # Up to a minute for both: a busy machine can be slow to start the keyring. The checks
            # need it, so a keyring that does not come fails the case. The replies are read
            # whole: grep ending early must not cut dbus-send short.
            start=$SECONDS
            until grep -q "boolean true" <<<"$(dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null || true)"; do
                kill -0 "$keyring" 2>/dev/null || { cat "$HOME/keyring.log" >&2; echo "gnome-keyring-daemon ended" >&2; exit 1; }
                [ $((SECONDS - start)) -lt 60 ] || { cat "$HOME/keyring.log" >&2; echo "FAILED: the Secret Service did not come within 60 s" >&2; exit 1; }
                sleep 0.05
            done
            # The default alias appears once the login keyring is unlocked.
            until grep -q "collection/login" <<<"$(dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets org.freedesktop.Secret.Service.ReadAlias string:default 2>/dev/null || true)"; do
                [ $((SECONDS - start)) -lt 60 ] || { cat "$HOME/keyring.log" >&2; echo "FAILED: the login keyring was not unlocked within 60 s" >&2; exit 1; }
                sleep 0.05
            done
            run_checks yes 0
            ;;
        no-service) run_checks no 1 ;;
        *) exit 2 ;;
    esac
    exit 0
fi

for tool in dbus-run-session dbus-send gnome-keyring-daemon; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh test)" >&2; exit 1; }
done

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/run" "$scratch/bus"
chmod 700 "$scratch/run"
export HOME="$scratch/home"
export XDG_RUNTIME_DIR="$scratch/run"
export XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache"
# No X display: D-Bus must not try to start a session bus of its own through it.
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS

# A session bus of the test's own that starts no services by itself: only what the script
# starts answers on it.
cat >"$scratch/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$scratch/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF

case "$mode" in
    keyring | no-service)
        # dbus-daemon notes on its error output that it may not raise its file limit (not root
        # in a container); only the checks' own lines are shown.
        status=0
        dbus-run-session --config-file="$scratch/bus.conf" -- bash "$script" "$probe" --inner "$mode" 2> >(grep -v "Failed to set fd limit" >&2) || status=$?
        ;;
    no-bus)
        # A bus address where nothing listens.
        export DBUS_SESSION_BUS_ADDRESS="unix:path=$scratch/bus/none"
        status=0
        (run_checks no 1) || status=$?
        ;;
    *) echo "unknown mode $mode" >&2; exit 2 ;;
esac
[ "$status" -eq 0 ] || exit 1
echo "token store ($mode) passed"
