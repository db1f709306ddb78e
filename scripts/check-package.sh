#!/usr/bin/env bash
# CI step after the tests: builds the Debian package, checks it with lintian (errors fail; the
# warnings are printed), validates the desktop entry and the AppStream metadata, installs the
# package, starts the installed program with a fresh home folder up to its first screen (the
# login window), checks the user's data folder it filled, and removes the package again.
set -euo pipefail
cd "$(dirname "$0")/.."
debut=$SECONDS

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
apt_installer() {
    local manquants=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || manquants+=("$p")
    done
    [ ${#manquants[@]} -eq 0 ] && return 0
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
        --no-install-recommends "${manquants[@]}" >/dev/null
}
apt_installer lintian desktop-file-utils appstream xvfb xauth x11-utils xdotool

paquet=$(bash scripts/package.sh | tail -n1)
echo "== Package: $paquet"
dpkg-deb --info "$paquet" | sed -n '/Package:/,$p'

echo "== lintian"
lintian --fail-on error --display-info "$paquet" || { echo "lintian found errors"; exit 1; }

echo "== desktop-file-validate and appstreamcli validate"
desktop-file-validate packaging/com.zezovud.Portiva.desktop
appstreamcli validate --no-net packaging/com.zezovud.Portiva.metainfo.xml

echo "== install"
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$(realpath "$paquet")" >/dev/null
trap '"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq portiva >/dev/null' EXIT

maison=$(mktemp -d)
donnees=$maison/.local/share/Portiva
echo "== first start, headless (offscreen platform), HOME=$maison"
env -i PATH=/usr/bin:/bin HOME="$maison" QT_QPA_PLATFORM=offscreen portiva &
pid=$!
for _ in $(seq 120); do [ -s "$donnees/base.mdb" ] && break; sleep 0.5; done
sleep 2
kill -0 "$pid" || { echo "the installed program ended at start"; exit 1; }
kill "$pid"; wait "$pid" || true
for f in Portiva.ini Lang/French.lng Lang/English.lng Aide/AidePortiva.htm Aide/en/AidePortiva.htm base.mdb; do
    [ -s "$donnees/$f" ] || { echo "missing in the data folder: $f"; exit 1; }
done
echo "data folder filled: $(cd "$donnees" && find . -type f | sort | tr '\n' ' ')"

echo "== second start under Xvfb: the login window, and no warning box left"
# On a new database the pre-filled account does not exist yet: the program says so once
# ("L'identifiant ou le mot de passe est incorrect !"), then shows its login window. The box is
# answered with Enter; then the login window must come, with no box left open.
fenetres=$(env -i PATH=/usr/bin:/bin HOME="$maison" xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    portiva & pid=$!
    statut=1
    for _ in $(seq 120); do
        arbre=$(xwininfo -root -tree)
        grep -q "\"Connexion\": (\"portiva\"" <<<"$arbre" && { statut=0; break; }
        boite=$(grep -o "0x[0-9a-f]* \"Portiva\": (\"portiva\"" <<<"$arbre" | cut -d" " -f1)
        if [ -n "$boite" ]; then
            echo "box at start: $boite" >&2
            xdotool windowfocus --sync "$boite" key Return
        fi
        sleep 0.5
    done
    sleep 1; xwininfo -root -tree; kill $pid; exit $statut') || {
    echo "$fenetres"; echo "the login window did not appear"; exit 1; }
if grep -q '"Portiva": ("portiva"' <<<"$fenetres"; then
    echo "$fenetres"; echo "a warning box is open at start"; exit 1
fi
grep '"Connexion"' <<<"$fenetres" | head -n1
rm -rf "$maison"

echo "== remove"
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq portiva >/dev/null
trap - EXIT
! command -v portiva >/dev/null || { echo "portiva still installed"; exit 1; }
echo "== package checked in $((SECONDS - debut)) s"
