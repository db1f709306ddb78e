#!/usr/bin/env bash
# A throw-away PostgreSQL server for the tests that run on a server store.
#   serveur.sh demarrer FICHIER   makes a cluster in a new temporary folder, starts it, and writes
#                                 its socket folder, port and user to FICHIER (or, without
#                                 PostgreSQL installed, "absent: <why>", which skips those tests)
#   serveur.sh arreter FICHIER    stops that server and removes its folder
# The server listens on a Unix socket inside its own folder only, so no port of the machine is
# taken and none can clash. initdb refuses root: as root the server runs as user nobody.
set -euo pipefail
action=${1:?demarrer or arreter}
fichier=${2:?file of the server address}
port=5432

en_utilisateur() {
    if [ "$(id -u)" -eq 0 ]; then
        setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"
    else
        "$@"
    fi
}

case $action in
demarrer)
    # A server of an earlier run that was not stopped (an interrupted run) goes first.
    [ ! -f "$fichier" ] || bash "$0" arreter "$fichier"
    initdb=$(command -v initdb || true)
    [ -n "$initdb" ] || initdb=$(ls -d /usr/lib/postgresql/*/bin/initdb 2>/dev/null | sort -V | tail -n 1 || true)
    if [ -z "$initdb" ]; then
        echo "absent: PostgreSQL is not installed (Debian package postgresql)" | tee "$fichier"
        exit 0
    fi
    bin=$(dirname "$(readlink -f "$initdb")")
    dossier=$(mktemp -d /tmp/portiva-pg.XXXXXX)
    [ "$(id -u)" -ne 0 ] || chown nobody "$dossier"
    # C.UTF-8: case folding of every letter, and an order that does not depend on the machine.
    en_utilisateur "$bin/initdb" -D "$dossier/donnees" -U portiva --auth=trust \
        --encoding=UTF8 --locale=C.UTF-8 >"$dossier/initdb.log" 2>&1 ||
        { cat "$dossier/initdb.log"; rm -rf "$dossier"; exit 1; }
    # Durability is not wanted from a server that lives for one test run.
    en_utilisateur "$bin/pg_ctl" -D "$dossier/donnees" -l "$dossier/serveur.log" -w -t 60 \
        -o "-c listen_addresses='' -c unix_socket_directories='$dossier' -p $port \
            -c fsync=off -c synchronous_commit=off -c full_page_writes=off \
            -c max_connections=100" start >/dev/null ||
        { cat "$dossier/serveur.log"; rm -rf "$dossier"; exit 1; }
    printf '%s\n%s\n%s\n' "$dossier" "$port" portiva >"$fichier"
    echo "PostgreSQL test server in $dossier"
    ;;
arreter)
    [ -f "$fichier" ] || exit 0
    dossier=$(head -n 1 "$fichier")
    rm -f "$fichier"
    case $dossier in
    absent:*) exit 0 ;;
    /tmp/portiva-pg.*) ;;
    *) echo "not a test server folder: $dossier" >&2; exit 1 ;;
    esac
    pg_ctl=$(dirname "$(readlink -f "$(command -v initdb || ls -d /usr/lib/postgresql/*/bin/initdb | sort -V | tail -n 1)")")/pg_ctl
    en_utilisateur "$pg_ctl" -D "$dossier/donnees" -m immediate -w stop >/dev/null || true
    rm -rf "$dossier"
    ;;
*)
    echo "usage: serveur.sh demarrer|arreter FICHIER" >&2
    exit 2
    ;;
esac
