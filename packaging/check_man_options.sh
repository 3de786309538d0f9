#!/bin/sh
# The options a program's --help lists are the ones its manual page gives,
# in its SYNOPSIS and in its OPTIONS, so neither can gain or lose one alone.
# -h is --help's short spelling, which the help and the pages show each in
# their own way, so it is left out of the comparison.
#   check_man_options.sh PROGRAM PAGE.1
set -eu
program=$1
page=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# --help: the option names at the start of its indented lines ("  --out FILE",
# "  -h, --help").
"$program" --help | sed -n 's/^  \(-[-a-z]*\)\(, \(--[-a-z]*\)\)\{0,1\}.*/\1 \3/p' |
    tr ' ' '\n' | sed '/^$/d; /^-h$/d' | sort -u >"$tmp/help"

# A section of the page, with roff's "\-" as "-"; then every option name in it.
section() {
    sed -n "/^\.SH $1\$/,/^\.SH /p" "$page" | sed 's/\\-/-/g' |
        grep -o -- '\(^\|[^-a-z]\)--\{0,1\}[a-z][-a-z]*' | sed 's/^[^-]//' | grep '^-' | grep -vx -- -h | sort -u
}
section SYNOPSIS >"$tmp/synopsis"
# In OPTIONS only the names that head an entry (the line after .TP) count.
sed -n '/^\.SH OPTIONS$/,/^\.SH /p' "$page" | sed -n '/^\.TP/{n;p;}' | sed 's/\\-/-/g' |
    grep -o -- '\(^\|[^-a-z]\)--\{0,1\}[a-z][-a-z]*' | sed 's/^[^-]//' | grep '^-' | grep -vx -- -h | sort -u >"$tmp/options"

status=0
for part in synopsis options; do
    if ! cmp -s "$tmp/help" "$tmp/$part"; then
        echo "$page: the $part and $program --help name different options (< --help, > $part):"
        diff "$tmp/help" "$tmp/$part" | grep '^[<>]' || true
        status=1
    fi
done
[ "$status" -eq 0 ] && echo "$page: $(wc -l <"$tmp/help") options, as --help lists them"
exit "$status"
