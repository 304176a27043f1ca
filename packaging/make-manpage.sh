#!/bin/sh
# Makes one gzipped manual page from `quorvane-cli --help` and a page template:
#   make-manpage.sh CLI VERSION DATE PAGE.in OUT [awk-variable=value ...]   writes OUT.gz
set -eu
cli="$1"; version="$2"; date="$3"; page="$4"; out="$5"
shift 5
here=$(dirname "$0")
help="$out.help"
"$cli" --help > "$help"
vars=""
for v in "$@"; do
    vars="$vars -v $v"
done
# shellcheck disable=SC2086
awk -v help="$help" -v version="$version" -v date="$date" $vars -f "$here/manpage.awk" "$page" > "$out"
rm -f "$help"
gzip -9nf "$out"
