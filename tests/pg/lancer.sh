#!/usr/bin/env bash
# Runs a test on the server store: lancer.sh FICHIER RAISON COMMANDE...  FICHIER is the address of
# the test server (serveur.sh); RAISON, when not empty, is why the server runs cannot be made here.
# Exit status 77 (the test is skipped, and says why) without a server.
set -euo pipefail
fichier=$1
raison=$2
shift 2
if [ -n "$raison" ]; then
    echo "SKIP: $raison"
    exit 77
fi
if [ ! -f "$fichier" ]; then
    echo "SKIP: the PostgreSQL test server did not start"
    exit 77
fi
if head -n 1 "$fichier" | grep -q '^absent:'; then
    echo "SKIP: $(head -n 1 "$fichier" | sed 's/^absent: //')"
    exit 77
fi
export PORTIVA_TEST_PG="$fichier"
exec "$@"
