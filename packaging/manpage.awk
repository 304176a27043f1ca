# Turns `quorvane-cli --help` (read from the file `help`) into the sections of a manual page
# and fills them into a page template (the main input):
#   awk -v help=HELP -v version=V -v date=D [-v only=SECTION -v entry=TERM] -f manpage.awk PAGE.in
# In the template, @VERSION@ and @DATE@ are replaced, @SYNOPSIS@ becomes the usage line,
# @INTRO@ the help's paragraph and @SECTIONS@ its sections. With `only`, @SECTIONS@ holds that
# one section, and of the other sections only the entry of the term `entry`.
function esc(s) {
    gsub(/\\/, "\\e", s)
    gsub(/-/, "\\-", s)
    if (s ~ /^[.']/)
        s = "\\&" s
    return s
}
BEGIN {
    n = 0; nsec = 0; intro = ""
    while ((getline line < help) > 0) {
        n++
        if (n == 1) {
            sub(/^用法：[ ]*/, "", line)
            synopsis = line
            continue
        }
        if (line ~ /^[^ ].*：$/) {
            sub(/：$/, "", line)
            sec[++nsec] = line
            body[nsec] = ""
            continue
        }
        if (line ~ /^[ ]*$/)
            continue
        if (nsec == 0) {
            intro = intro esc(line) "\n"
        } else if (line ~ /^      /) {
            sub(/^ +/, "", line)
            body[nsec] = body[nsec] esc(line) "\n"
        } else {
            sub(/^ +/, "", line)
            sub(/ +$/, "", line)
            body[nsec] = body[nsec] ".TP\n\\fB" esc(line) "\\fR\n"
            term[nsec, line] = 1
        }
    }
    close(help)
    missing = (nsec == 0) ? "sections" : ""
    for (i = 1; i <= nsec; i++)
        found[sec[i]] = 1
    if (only != "" && !(only in found))
        missing = only
    if (entry != "") {
        missing = missing == "" ? entry : missing
        for (i = 1; i <= nsec; i++)
            if ((i, entry) in term)
                missing = missing == entry ? "" : missing
    }
    if (missing != "") {
        print "manpage.awk: the help text has no " missing > "/dev/stderr"
        exit 1
    }
}
/^@SYNOPSIS@$/ {
    split(synopsis, w, " ")
    printf "\\fB%s\\fR", esc(w[1])
    for (i = 2; i in w; i++)
        printf " %s", esc(w[i])
    printf "\n"
    next
}
/^@INTRO@$/ { printf "%s", intro; next }
/^@SECTIONS@$/ {
    for (i = 1; i <= nsec; i++) {
        if (only == "" || sec[i] == only)
            printf ".SH %s\n%s", sec[i], body[i]
        else if (entry != "" && (i, entry) in term)
            printf ".SH %s\n%s", sec[i], pick(body[i], entry)
    }
    next
}
{
    gsub(/@VERSION@/, version)
    gsub(/@DATE@/, date)
    print
}
# The ".TP" entry of one term out of a section's text.
function pick(text, t,    lines, k, out, on) {
    split(text, lines, "\n")
    out = ""; on = 0
    for (k = 1; k in lines; k++) {
        if (lines[k] == ".TP") {
            on = (lines[k + 1] == "\\fB" esc(t) "\\fR")
            if (on)
                out = out ".TP\n"
            continue
        }
        if (on && lines[k] != "")
            out = out lines[k] "\n"
    }
    return out
}
