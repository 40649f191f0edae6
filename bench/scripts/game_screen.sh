# The game's pages as the measuring scripts read them from the virtual X server's screen
# (sourced; DISPLAY names the server, "root" the checkout). The end-to-end runs' screen reader
# tells the pages, so both kinds of script wait for the same thing.
screen_reader="$root/tests/scripts/e2e_screen.py"
shot() { python3 "$screen_reader" shot "$1" >/dev/null; }
title_page() { python3 "$screen_reader" is title; }
results_page() { python3 "$screen_reader" is results; }
not_title_page() { ! title_page; }
