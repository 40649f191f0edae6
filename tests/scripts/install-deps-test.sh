#!/usr/bin/env bash
# install-deps.sh run by a user without root: with sudo it installs the missing packages through
# it; without sudo it installs nothing, says so, prints the one command to run as root and fails.
# Nothing is installed for real: in a PATH of stand-ins, dpkg-query reports the case's packages
# missing, and apt-get and sudo only record how they were called.
# Arguments: the install script.
set -euo pipefail

script="${1:?usage: install-deps-test.sh INSTALL_DEPS_SCRIPT}"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
chmod 0755 "$scratch"
# A copy the unprivileged user can read wherever the source tree lies.
cp "$script" "$scratch/install-deps.sh"
chmod 0644 "$scratch/install-deps.sh"
script="$scratch/install-deps.sh"

# CI runs as root: the script then runs as nobody.
as_user=()
if [ "$(id -u)" -eq 0 ]; then as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups); fi

failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}

# Case folder, its stand-ins and a record the unprivileged run can write.
make_case() {
    local folder="$scratch/$1" missing="$2" with_sudo="$3"
    mkdir -p "$folder/bin" "$folder/record"
    chmod 0777 "$folder/record"
    ln -s "$(command -v id)" "$folder/bin/id"
    ln -s "$(command -v grep)" "$folder/bin/grep"
    cat >"$folder/bin/dpkg-query" <<EOF
#!/bin/sh
# The package is the last argument; the case's missing ones are not installed.
for package in "\$@"; do :; done
for absent in $missing; do [ "\$package" = "\$absent" ] && exit 1; done
printf 'install ok installed'
EOF
    printf '#!/bin/sh\necho "apt-get $*" >>"%s/record/calls"\n' "$folder" >"$folder/bin/apt-get"
    if [ "$with_sudo" = yes ]; then printf '#!/bin/sh\necho "sudo $*" >>"%s/record/calls"\n' "$folder" >"$folder/bin/sudo"; fi
    chmod 0755 "$folder/bin/"*
    echo "$folder"
}

# Sets output and status of the script run as the user, with only the case's stand-ins.
run_script() {
    local folder="$1"
    status=0
    output="$("${as_user[@]}" env -i PATH="$folder/bin" /bin/bash "$script" play 2>&1)" || status=$?
}

calls() { cat "$1/record/calls" 2>/dev/null || true; }

# Without sudo: nothing runs apt-get, and the command to run as root names exactly the missing
# packages.
folder="$(make_case no-sudo "cmake xvfb" no)"
run_script "$folder"
[ "$status" -ne 0 ] || fail "without sudo: exit status 0"
[ -z "$(calls "$folder")" ] || fail "without sudo: called $(calls "$folder")"
grep -qi "nothing was installed" <<<"$output" || fail "without sudo: does not say that nothing was installed: $output"
grep -Eq '^ *apt-get install( -[^ ]+)* cmake xvfb$' <<<"$output" || fail "without sudo: no apt-get install command for cmake and xvfb: $output"
if grep -qi "^installing" <<<"$output"; then fail "without sudo: claims to be installing: $output"; fi

# With sudo: the missing packages alone are installed through it.
folder="$(make_case sudo "cmake xvfb" yes)"
run_script "$folder"
[ "$status" -eq 0 ] || fail "with sudo: exit status $status: $output"
grep -Eq '^sudo apt-get install( -[^ ]+)* cmake xvfb$' <<<"$(calls "$folder")" || fail "with sudo: cmake and xvfb were not installed through sudo: $(calls "$folder")"
if grep -q '^apt-get' <<<"$(calls "$folder")"; then fail "with sudo: apt-get ran without sudo"; fi

# Nothing missing: nothing is said or run.
folder="$(make_case complete "" no)"
run_script "$folder"
[ "$status" -eq 0 ] || fail "nothing missing: exit status $status"
[ -z "$output" ] || fail "nothing missing: said $output"
[ -z "$(calls "$folder")" ] || fail "nothing missing: called $(calls "$folder")"

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "install-deps.sh installs through sudo, or without it installs nothing and names the command"
