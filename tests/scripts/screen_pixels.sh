# Reading the virtual X server's screen from the end-to-end scripts (sourced; needs xwd and od).
# Set "screen" to the dump's path first. grab reads the screen once; pixel X Y prints "r g b"
# of a point of that reading. The XWD file has a header of its own length, a colour map of 12
# bytes per entry, then rows of 4-byte pixels in the server's byte order (blue, green, red, pad
# on this machine's little-endian server).
grab() { xwd -root -silent -out "$screen"; }
field() { od -An -tu4 --endian=big -j "$1" -N4 "$screen" | tr -d ' '; }
pixel() {
    local offset
    offset=$(( $(field 0) + $(field 76) * 12 + $2 * $(field 48) + $1 * 4 ))
    od -An -tu1 -j "$offset" -N3 "$screen" | awk '{ print $3, $2, $1 }'
}
# The menu buttons' colours, idle (alpha 0.95) or under the mouse (0.65), over the dark box.
is_blue() { read -r r g b <<<"$1"; [ "$b" -ge 140 ] && [ "$g" -ge 90 ] && [ "$r" -lt 90 ]; }
is_red() { read -r r g b <<<"$1"; [ "$r" -ge 130 ] && [ "$g" -lt 100 ] && [ "$b" -lt 100 ]; }
is_purple() { read -r r g b <<<"$1"; [ "$b" -ge 140 ] && [ "$r" -ge 90 ] && [ "$r" -lt "$b" ] && [ "$g" -lt "$r" ]; }
# START under the question's dim (a quarter of its colour): still blue, but dark.
is_dim_blue() { read -r r g b <<<"$1"; [ "$b" -ge 25 ] && [ "$b" -lt 120 ] && [ "$b" -gt $((r + 15)) ] && [ "$g" -gt "$r" ]; }
