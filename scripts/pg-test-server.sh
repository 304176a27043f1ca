#!/bin/sh
# A throw-away PostgreSQL server for the tests.
#
#   pg-test-server.sh start DIR [durable]
#                                 initdb into DIR/data, listen only on a Unix socket in DIR,
#                                 write the connection URL to DIR/url; commits are synced to
#                                 the disk only with "durable" (the benchmarks), not for tests
#   pg-test-server.sh stop DIR    stop the server and remove DIR
#
# The server listens on no TCP port at all. initdb refuses to run as root, so under root
# (CI) the server runs as the "postgres" system user that Debian's package creates.
set -eu

action=${1:-}
dir=${2:-}
durable=${3:-}
if [ -z "$action" ] || [ -z "$dir" ]; then
    echo "usage: $0 start|stop DIR" >&2
    exit 2
fi

bindir=""
for d in /usr/lib/postgresql/15/bin /usr/lib/postgresql/*/bin; do
    if [ -x "$d/initdb" ]; then
        bindir=$d
        break
    fi
done
if [ -z "$bindir" ]; then
    echo "PostgreSQL server programs not found (install postgresql-15: scripts/deps.sh)" >&2
    exit 1
fi

as_owner() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

# Any server a killed earlier run left in the folder goes first.
stop_server() {
    if [ -f "$dir/data/postmaster.pid" ]; then
        as_owner "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
}

case "$action" in
start)
    stop_server
    rm -rf "$dir"
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    if [ "$(id -u)" -eq 0 ]; then
        chown postgres "$dir"
    fi
    port=5432
    sync="-c fsync=off"
    if [ "$durable" = "durable" ]; then
        sync=""
    fi
    as_owner "$bindir/initdb" -D "$dir/data" -U postgres --auth=trust --encoding=UTF8 --locale=C \
        >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
    as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
        -o "-c listen_addresses='' -k $dir -p $port $sync -c max_connections=60" start >/dev/null ||
        { cat "$dir/server.log" >&2; exit 1; }
    echo "postgresql://postgres@/postgres?host=$dir&port=$port" >"$dir/url"
    ;;
stop)
    stop_server
    rm -rf "$dir"
    ;;
*)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac
