#!/bin/sh
# Installs the built package into a fresh Debian 12 root and runs it there as an ordinary
# user: the command-line tool's version, the demo books, a ledger, the desktop program
# (offscreen) up to its login window; then removes the package and checks that the user's
# books are still there. Needs root (or sudo), debootstrap and the network to Debian's
# archive; it downloads a base system, so it is not part of `make test`.
#
#   scripts/package-check.sh [PACKAGE.deb]      default: the newest build/quorvane_*_amd64.deb
#   DEBIAN_MIRROR=http://...  another mirror of Debian's archive
#   BASE_TARBALL=FILE         keep the downloaded base system in FILE (made when missing) and
#                             unpack it from there next time
#   KEEP_ROOT=1               leave the root in place afterwards (its path is printed)
set -eu

deb="${1:-$(ls -t build/quorvane_*_amd64.deb 2>/dev/null | head -n 1)}"
if [ -z "$deb" ] || [ ! -f "$deb" ]; then
    echo "No package: run 'make package' first, or name the .deb." >&2
    exit 2
fi
if [ "$(id -u)" -ne 0 ]; then
    exec sudo DEBIAN_MIRROR="${DEBIAN_MIRROR:-}" BASE_TARBALL="${BASE_TARBALL:-}" KEEP_ROOT="${KEEP_ROOT:-}" "$0" "$deb"
fi
mirror="${DEBIAN_MIRROR:-http://deb.debian.org/debian}"
"$(dirname "$0")/package-deps.sh" check

root=$(mktemp -d /var/tmp/quorvane-check.XXXXXX)
chmod 755 "$root" # the root's own "/": every user of the system must reach it
cleanup() {
    for m in "$root/dev/pts" "$root/dev" "$root/proc"; do
        if mountpoint -q "$m" 2>/dev/null; then umount -l "$m"; fi
    done
    if [ -z "${KEEP_ROOT:-}" ]; then rm -rf "$root"; else echo "The root stays in $root"; fi
}
trap cleanup EXIT INT TERM

step() { printf '\n== %s\n' "$*"; }
user=kuaiji
home=/home/$user
# Runs a command in the root as the ordinary user, with a clean environment.
as_user() {
    chroot --userspec=$user:$user "$root" env -i HOME=$home USER=$user LANG=C.UTF-8 \
        PATH=/usr/bin:/bin QUORVANE_PASSWORD= "$@"
}

step "A fresh Debian 12 root from $mirror"
log="$root.debootstrap.log"
if [ -n "${BASE_TARBALL:-}" ]; then
    tarball=$(realpath "$BASE_TARBALL")
    if [ ! -f "$tarball" ]; then
        debootstrap --variant=minbase --make-tarball="$tarball" bookworm "$root.base" "$mirror" > "$log" 2>&1 ||
            { tail -n 20 "$log"; rm -rf "$root.base"; exit 1; }
        rm -rf "$root.base"
    fi
    set -- --unpack-tarball="$tarball"
else
    set --
fi
debootstrap --variant=minbase "$@" bookworm "$root" "$mirror" > "$log" 2>&1 || { tail -n 20 "$log"; exit 1; }
rm -f "$log"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
cp /etc/resolv.conf "$root/etc/resolv.conf"
chroot "$root" useradd -m -s /bin/sh $user
echo "bookworm $(cat "$root/etc/debian_version"), $(chroot "$root" dpkg-query -W -f='.\n' | wc -l) packages"

step "apt-get install $(basename "$deb") (without recommended packages)"
cp "$deb" "$root/tmp/"
chroot "$root" apt-get update -qq
chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "/tmp/$(basename "$deb")" > "$root/tmp/install.log" 2>&1 || { tail -n 30 "$root/tmp/install.log"; exit 1; }
chroot "$root" dpkg-query -W -f='${Package} ${Version} ${Status}\n' quorvane
echo "Depends: $(chroot "$root" dpkg-query -W -f='${Depends}' quorvane)"

step "quorvane-cli --version"
as_user quorvane-cli --version

step "quorvane-cli demo"
as_user quorvane-cli demo
set_file=$(as_user quorvane-cli sets | awk -F '\t' '$2 == "演示帐套" { print $3 }')

step "quorvane-cli --set $set_file ledger general"
as_user quorvane-cli --set "$set_file" ledger general

step "quorvane-cli --set $set_file print kmzh --pdf (a report template from /usr/share/quorvane)"
as_user quorvane-cli --set "$set_file" print kmzh --pdf $home/kmzh.pdf
ls -l "$root$home/kmzh.pdf" | awk '{ print $5, "bytes" }'

step "quorvane (offscreen) up to its login window"
as_user env QT_QPA_PLATFORM=offscreen QUORVANE_EXIT_AT_LOGIN=1 QUORVANE_SPLASH_STEP_MS=100 \
    timeout 120 quorvane

step "apt-get purge quorvane: the books stay"
before=$(cd "$root$home/.local/share/Quorvane/data" && sha256sum ./*)
chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq quorvane > /dev/null
after=$(cd "$root$home/.local/share/Quorvane/data" && sha256sum ./*)
if [ -e "$root/usr/bin/quorvane" ] || [ -e "$root/usr/share/quorvane" ]; then
    echo "The package left its files behind." >&2
    exit 1
fi
if [ "$before" != "$after" ]; then
    echo "Removing the package changed the books:" >&2
    echo "$before" >&2
    echo "$after" >&2
    exit 1
fi
echo "$after" | awk '{ print $2 }' | sed 's|^\./|~/.local/share/Quorvane/data/|'
echo "unchanged"

step "Passed"
