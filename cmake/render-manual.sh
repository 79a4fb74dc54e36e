#!/bin/sh
# Renders the manual page as plain text for the Windows ZIP: render-manual.sh PAGE OUTPUT.
# No escape sequences and no overstriking (bold and underline are dropped), and Windows line
# ends, so that any editor shows it as it is.
set -eu
GROFF_NO_SGR=1 groff -man -Tutf8 -P-cbou "$1" | sed 's/$/\r/' >"$2.part"
mv "$2.part" "$2"
