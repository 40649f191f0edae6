#!/usr/bin/env bash
# The versions scripts/windows/libraries.sh takes its source packages in: of the upstream release
# it names, the newest Debian revision that the registry offers in the library's suite and that
# suite's updates and security suites (a security update is taken, a newer release or another
# suite's revision is not), or the one whose sources the cache holds; a registry without that
# release stops the build before anything is fetched. The build names the versions it takes, and
# fetches them; where a revision's files cannot be fetched it fetches the next newest revision of
# the release offered, with a warning. Nothing is fetched for real: in a PATH of stand-ins,
# apt-cache answers from the case's index, for the suites the build's own source lines name, and
# apt-get only records how it was called and fails to fetch all but the case's fetchable versions,
# whose fetch it answers with success and no files, so each run ends at its first library's fetch.
# Arguments: the libraries script.
set -euo pipefail

script="$(cd "$(dirname "${1:?usage: libraries_version_test.sh LIBRARIES_SCRIPT}")" && pwd)/$(basename "$1")"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}

# The registry's source index as Debian has it today, one "package version suite" a line.
today="zlib 1:1.2.13.dfsg-1 bookworm
zlib 1:1.2.13.dfsg-1 bookworm-security
zlib 1:1.2.13.dfsg-1+deb12u1 bookworm-security
zlib 1:1.3.dfsg+really1.3.1-1+deb13u1 trixie
zlib 1:1.3.dfsg+really1.3.1-1+deb13u1 trixie-security
libpng1.6 1.6.39-2+deb12u5 bookworm
libpng1.6 1.6.39-2+deb12u6 bookworm-security
libpng1.6 1.6.48-1+deb13u6 trixie
libpng1.6 1.6.48-1+deb13u6 trixie-security
freetype 2.12.1+dfsg-5+deb12u4 bookworm
freetype 2.12.1+dfsg-5+deb12u4 bookworm-security
freetype 2.13.3+dfsg-1+deb13u2 trixie
harfbuzz 6.0.0+dfsg-3 bookworm
libsdl2 2.26.5+dfsg-1 bookworm
libsdl2-image 2.6.3+dfsg-1 bookworm
libsdl2-ttf 2.20.1+dfsg-2 bookworm
libogg 1.3.5-3 bookworm
libvorbis 1.3.7-1 bookworm
libvorbis 1.3.7-3 trixie
openal-soft 1:1.19.1-2 bookworm
openal-soft 1:1.24.2-1 trixie
curl 7.88.1-10+deb12u15 bookworm
curl 7.88.1-10+deb12u5 bookworm-security
curl 8.14.1-2+deb13u7 trixie
curl 8.14.1-2+deb13u7 trixie-security
glewmx 1.13.0-5 bookworm"

# Runs the script on the index given (and with the source folders given already fetched into its
# cache, and the "package=version" fetches given answered with success); sets output, status and
# calls (apt-get's).
run_case() {
    local name="$1" index="$2" held="$3" fetchable="${4:-}" folder="$scratch/$1" source
    mkdir -p "$folder/bin" "$folder/cache/sources"
    printf '%s\n' "$index" >"$folder/index"
    printf '%s\n' $fetchable >"$folder/fetchable"
    for source in $held; do mkdir -p "$folder/cache/sources/$source" && touch "$folder/cache/sources/$source/.done"; done
    # apt-cache madison prints "package | version | address suite/component Sources" (the form of
    # the real one), of the suites that the source lines the build gave apt name, at their
    # addresses; showsrc a "Version:" line for each version.
    cat >"$folder/bin/apt-cache" <<EOF
#!/bin/sh
for package in "\$@"; do :; done
case " \$* " in
    *" madison "*)
        awk 'function flush() { if (source) for (i = 1; i <= n; i++) print suites[i], address; n = 0; source = 0 }
            /^[ \t]*\$/ { flush() } /^Types:/ { source = / deb-src/ } /^URIs:/ { address = \$2 }
            /^Suites:/ { for (i = 2; i <= NF; i++) suites[++n] = \$i } END { flush() }' "$folder/cache/apt/sources/"*.sources >"$folder/suites"
        awk -v p="\$package" 'FNR == NR { address[\$1] = \$2; next }
            \$1 == p && (\$3 in address) { printf " %s | %s | %s %s/main Sources\n", \$1, \$2, address[\$3], \$3 }' "$folder/suites" "$folder/index" ;;
    *" showsrc "*) awk -v p="\$package" '\$1 == p { printf "Package: %s\nVersion: %s\n\n", \$1, \$2 }' "$folder/index" ;;
esac
EOF
    cat >"$folder/bin/apt-get" <<EOF
#!/bin/sh
echo "\$*" | sed 's/^.* -qq //' >>"$folder/calls"
for package in "\$@"; do :; done
case " \$* " in *" source "*) grep -qxF "\$package" "$folder/fetchable" || exit 100 ;; esac
EOF
    chmod 0755 "$folder/bin/"*
    status=0
    output="$(PATH="$folder/bin:$PATH" VELLUNOR_WINDOWS_CACHE="$folder/cache" bash "$script" 2>&1)" || status=$?
    calls="$(cat "$folder/calls" 2>/dev/null || true)"
    echo "$output" >"$folder/output"
}

# The versions the build says it takes, as ", package version," items.
taken() { sed -n 's/^windows libraries: sources: \(.*\)$/, \1,/p' <<<"$output"; }

# Today's index with the lines given in place of those of the packages they name.
index_with() {
    local packages
    packages="$(cut -d' ' -f1 <<<"$1" | sort -u | paste -sd'|')"
    grep -vE "^($packages) " <<<"$today" || true
    echo "$1"
}

# Case: the index's lines in place of today's for their packages; held source folders; versions
# the build must take (";" between them).
cases=(
    "today's index||
        |zlib 1:1.2.13.dfsg-1+deb12u1;libpng1.6 1.6.39-2+deb12u6;curl 7.88.1-10+deb12u15;freetype 2.12.1+dfsg-5+deb12u4;libvorbis 1.3.7-1;openal-soft 1:1.24.2-1"
    "the suite's updates and security suites, not another suite's|curl 7.88.1-10+deb12u15 bookworm
curl 7.88.1-10+deb12u16 bookworm-updates
curl 8.14.1-2+deb13u7 trixie-security
libvorbis 1.3.7-1 bookworm
libvorbis 1.3.7-3 trixie
libvorbis 1.3.7-3+deb13u1 trixie-security
openal-soft 1:1.19.1-2 bookworm
openal-soft 1:1.19.1-2+deb12u1 bookworm-security
openal-soft 1:1.24.2-1 trixie
openal-soft 1:1.24.2-1+deb13u1 trixie-security|
        |curl 7.88.1-10+deb12u16;libvorbis 1.3.7-1;openal-soft 1:1.24.2-1+deb13u1"
    "security updates, u10 after u9|libpng1.6 1.6.39-2+deb12u9 bookworm
libpng1.6 1.6.39-2+deb12u10 bookworm
libpng1.6 1.6.48-1+deb13u6 trixie
curl 7.88.1-10+deb12u16 bookworm
curl 8.14.1-2+deb13u5 trixie
freetype 2.12.1+dfsg-5+deb12u5 bookworm
zlib 1:1.2.13.dfsg-1+deb12u1 bookworm|
        |libpng1.6 1.6.39-2+deb12u10;curl 7.88.1-10+deb12u16;freetype 2.12.1+dfsg-5+deb12u5;zlib 1:1.2.13.dfsg-1+deb12u1"
    "sources in the cache kept|libpng1.6 1.6.39-2+deb12u10 bookworm
zlib 1:1.2.13.dfsg-1+deb12u1 bookworm|libpng1.6_1.6.39-2+deb12u5
        |libpng1.6 1.6.39-2+deb12u5;zlib 1:1.2.13.dfsg-1+deb12u1"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r -d '' name changes held want <<<"$entry" || true
    run_case "${name//[^a-z0-9]/-}" "$(if [ -n "$changes" ]; then index_with "$changes"; else echo "$today"; fi)" "$held"
    if [ "$status" -eq 0 ] || ! grep -qE "the sources of [a-z0-9_]+ could not be fetched" <<<"$output"; then
        fail "$name: the run did not end at the stand-in's failed fetch (exit code $status): $output"
    fi
    fetched="$(sed -n 's/^source --download-only //p' <<<"$calls" | head -n 1)"
    [ -n "$fetched" ] || fail "$name: the build stopped before fetching: $(grep -v 'could not be fetched' <<<"$output" | tail -n 1)"
    list="$(taken)"
    [ -n "$list" ] || { fail "$name: no line naming the versions taken"; continue; }
    # The fetch asks for a version the build names as taken (with its epoch).
    [ -z "$fetched" ] || [[ "$list" == *", ${fetched/=/ },"* ]] || fail "$name: the fetch ($fetched) is not of a version taken: $list"
    IFS=";" read -r -a versions <<<"$(tr -d "\n" <<<"$want" | sed "s/^ *//; s/ *$//")"
    for version in "${versions[@]}"; do
        [[ "$list" == *", $version,"* ]] || fail "$name: not taken: $version; the build says: $list"
    done
done

# Case: the index's lines for FreeType (the library fetched first); the fetches the stand-in answers
# with success; the fetches the build must ask for, in order; the warning it must print (none if
# empty).
fallbacks=(
    "the security revision fetched|freetype 2.12.1+dfsg-5+deb12u4 bookworm
freetype 2.12.1+dfsg-5+deb12u5 bookworm-security|freetype=2.12.1+dfsg-5+deb12u5 freetype=2.12.1+dfsg-5+deb12u4
        |freetype=2.12.1+dfsg-5+deb12u5|"
    "the security revision not served|freetype 2.12.1+dfsg-5+deb12u4 bookworm
freetype 2.12.1+dfsg-5+deb12u5 bookworm-security|freetype=2.12.1+dfsg-5+deb12u4
        |freetype=2.12.1+dfsg-5+deb12u5 freetype=2.12.1+dfsg-5+deb12u4
        |WARNING: freetype 2.12.1+dfsg-5+deb12u5 (bookworm-security) could not be fetched; building 2.12.1+dfsg-5+deb12u4 instead, without that revision's fixes"
    "two not served, the next of the release and suites|freetype 2.12.1+dfsg-5+deb12u3 bookworm
freetype 2.12.1+dfsg-5+deb12u4 bookworm-updates
freetype 2.12.1+dfsg-5+deb12u5 bookworm
freetype 2.12.1+dfsg-5+deb12u5 bookworm-security
freetype 2.12.1+dfsg-5+deb12u4+b1 trixie
freetype 2.12.0+dfsg-9 bookworm|freetype=2.12.1+dfsg-5+deb12u3 freetype=2.12.1+dfsg-5+deb12u4+b1 freetype=2.12.0+dfsg-9
        |freetype=2.12.1+dfsg-5+deb12u5 freetype=2.12.1+dfsg-5+deb12u4 freetype=2.12.1+dfsg-5+deb12u3
        |WARNING: freetype 2.12.1+dfsg-5+deb12u5 (bookworm, bookworm-security), 2.12.1+dfsg-5+deb12u4 (bookworm-updates) could not be fetched; building 2.12.1+dfsg-5+deb12u3 instead, without those revisions' fixes"
    "none of the release served|freetype 2.12.1+dfsg-5+deb12u4 bookworm
freetype 2.12.1+dfsg-5+deb12u5 bookworm-security
freetype 2.12.1+dfsg-5+deb12u3 trixie
freetype 2.12.0+dfsg-9 bookworm|freetype=2.12.1+dfsg-5+deb12u3 freetype=2.12.0+dfsg-9
        |freetype=2.12.1+dfsg-5+deb12u5 freetype=2.12.1+dfsg-5+deb12u4|"
)
for entry in "${fallbacks[@]}"; do
    IFS='|' read -r -d '' name changes fetchable want_calls want_warning <<<"$entry" || true
    want_warning="$(tr -d '\n' <<<"$want_warning")"
    run_case "${name//[^a-z0-9]/-}" "$(index_with "$changes")" "" "$fetchable"
    # Each run ends at FreeType: its sources cannot be unpacked (the stand-in fetches no files), or
    # none of its revisions could be fetched.
    grep -q "the sources of freetype could not be fetched" <<<"$output" || fail "$name: the run did not end at FreeType's sources (exit code $status): $output"
    got_calls="$(sed -n 's/^source --download-only //p' <<<"$calls" | paste -sd' ')"
    [ "$got_calls" = "$(tr -s ' \n' '  ' <<<"$want_calls" | sed 's/^ *//; s/ *$//')" ] || fail "$name: fetched $got_calls; expected $want_calls"
    warnings="$(grep 'WARNING' <<<"$output" || true)"
    if [ -z "$want_warning" ]; then
        [ -z "$warnings" ] || fail "$name: a warning: $warnings"
    else
        [ "$warnings" = "windows libraries: $want_warning" ] || fail "$name: the warning is not '$want_warning' on a line of its own: ${warnings:-none}"
    fi
done

# A new upstream release alone in bookworm (and a newer one in trixie): the build stops before it
# fetches anything and names the package and the release it expects.
run_case new-release "$(index_with "libpng1.6 1.6.40-1 bookworm
libpng1.6 1.6.48-1 trixie")" ""
[ "$status" -ne 0 ] || fail "new release: the build went on"
grep -qE "libpng1.6: .*1\.6\.40-1.*1\.6\.39" <<<"$output" || fail "new release: the message names neither the offered version nor the expected release: $output"
! grep -q '^source ' <<<"$calls" || fail "new release: something was fetched: $calls"

if [ "$failures" -eq 0 ]; then echo "libraries versions: passed"; else echo "libraries versions: $failures failed"; fi
[ "$failures" -eq 0 ]
