#!/usr/bin/env bash
# Writes tabrook-cli's manual page from the tool's own help texts, so the page and the program
# never disagree: make_man_page.sh TABROOK_CLI VERSION OUTPUT (roff, gzip-compressed).
set -euo pipefail
cli="$1" version="$2" output="$3"

# Roff-escapes a plain text: backslashes, and leading dots or quotes.
escape() { sed -e 's/\\/\\e/g' -e "s/^\\([.']\\)/\\\\\\&\\1/" -e 's/-/\\-/g'; }

{
    echo ".TH TABROOK-CLI 1 \"\" \"tabrook-cli $version\" \"User Commands\""
    echo ".SH NAME"
    echo "tabrook-cli \\- read, write, query, check, repair and compact Jet 3 database files"
    echo ".SH SYNOPSIS"
    echo ".B tabrook-cli"
    echo ".I VERB"
    echo "[\\fIOPTIONS\\fR] \\fIARGS\\fR..."
    echo ".SH DESCRIPTION"
    echo "Works on Jet 3 \\fI.mdb\\fR files (the 1995\\(en1997 generation) with Tabrook's own engine."
    echo "Each verb opens the file exclusively; a change is made in one transaction, so a failed"
    echo "command leaves the file as it was."
    echo ".SH VERBS"
    "$cli" --help | sed -n 's/^  \([a-z][a-z]*\) .*/\1/p' | while read -r verb; do
        echo ".SS $verb"
        echo ".nf"
        "$cli" "$verb" --help | escape
        echo ".fi"
    done
    echo ".SH EXIT STATUS"
    echo ".TP"
    echo ".B 0"
    echo "success (for \\fBcheck\\fR: no problem found)"
    echo ".TP"
    echo ".B 1"
    echo "the command failed: the engine's error is written to standard error as"
    echo "\\fIerror NNNN: text\\fR (for \\fBcheck\\fR: problems were found)"
    echo ".TP"
    echo ".B 2"
    echo "wrong usage: an unknown verb or option, or missing arguments"
    echo ".SH EXAMPLES"
    echo ".nf"
    echo "tabrook\\-cli tables shop.mdb"
    echo "tabrook\\-cli export \\-\\-json shop.mdb Orders > orders.jsonl"
    echo "tabrook\\-cli schema \\-\\-sql sqlite shop.mdb | sqlite3 shop.sqlite"
    echo "tabrook\\-cli check shop.mdb && tabrook\\-cli compact shop.mdb shop\\-small.mdb"
    echo ".fi"
    echo ".SH SEE ALSO"
    echo "\\fBtabrook\\fR, the desktop program, for browsing and editing in windows."
} | gzip -9n >"$output"
