#!/usr/bin/env bash
# Makes the pictures of the user guide (resources/aide/images/) from the real program under a
# virtual X display: the login window, the main window, the guide opened by F1 (French, then
# English) in the browser the desktop would start, and the port warning for a programmer the
# user may not open. Run it again when a screen changes. PORTIVA_BUILD names the build folder
# (default build/, configured as scripts/run.sh does when missing).
set -euo pipefail
cd "$(dirname "$0")/.."
racine=$PWD
construction=${PORTIVA_BUILD:-build}
images=$racine/resources/aide/images

bash scripts/install-deps.sh
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
manquants=()
for p in xvfb xdotool imagemagick dillo xdg-utils x11-utils util-linux; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || manquants+=("$p")
done
if [ ${#manquants[@]} -gt 0 ]; then
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
        --no-install-recommends "${manquants[@]}" >/dev/null
fi
# The ImageMagick of the system, not a stand-in earlier in PATH.
import=/usr/bin/import

[ -f "$construction/CMakeCache.txt" ] ||
    cmake -S . -B "$construction" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPORTIVA_TESTS=OFF >/dev/null
cmake --build "$construction" --target portiva portiva-base portiva-genbase portiva-progsim \
    portiva-captures portiva_resources
app=$construction/app

travail=$(mktemp -d)
chmod 755 "$travail"
pids=()
terminer() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$travail"
}
trap terminer EXIT

# A free display without access control, so that the unprivileged user of the port warning
# may draw on it too.
affichage=99
while [ -e "/tmp/.X11-unix/X$affichage" ] || [ -e "/tmp/.X$affichage-lock" ]; do
    affichage=$((affichage + 1))
done
Xvfb ":$affichage" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=":$affichage"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.2; done
# The background of the pictures taken of the whole screen.
xsetroot -solid '#d8dde3' 2>/dev/null || true

# An application folder: the programs, their files and the given database.
dossier=$travail/Portiva
preparer() { # $1: Langue, $2: database file
    rm -rf "$dossier"
    mkdir -p "$dossier"
    cp -r "$app/portiva" "$app/portiva-base" "$app/portiva-captures" "$app/Lang" "$app/Aide" "$dossier/"
    sed "s/^Langue=.*/Langue=$1/" resources/Portiva.ini >"$dossier/Portiva.ini"
    cp "$2" "$dossier/base.mdb"
    chmod -R a+rX "$dossier"
}

# Waits for a window whose name matches $1 and prints its id.
fenetre() {
    for _ in $(seq 150); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1) || true
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.2
    done
    echo "no window named '$1'" >&2
    return 1
}
photographier() { # $1: window id, $2: picture name
    sleep 1
    "$import" -window "$1" "$images/$2"
    echo "picture: $images/$2"
}

vide=$travail/vide.mdb
"$app/portiva-base" "$vide" >/dev/null
exemple=$travail/exemple.mdb
"$app/portiva-genbase" "$exemple" --residences 4 --portes 3 --appartements 8 --cles 2 --grande 0 \
    --identifiant admin --mot-de-passe 2580 >/dev/null

mkdir -p "$images"

# 1. The login window, on an empty database: the pre-filled account does not exist yet, which
# the program says once before showing the window.
preparer Fr "$vide"
"$dossier/portiva" &
pid=$!
xdotool windowfocus --sync "$(fenetre '^Portiva$')" key Return
photographier "$(fenetre '^Connexion$')" connexion.png
kill $pid; wait $pid 2>/dev/null || true

# 2. The main window (the pre-filled account logs in by itself), then F1 in French and English.
export BROWSER=dillo
for langue in Fr ENG; do
    preparer $langue "$exemple"
    "$dossier/portiva" &
    pid=$!
    principale=$(fenetre '^PTV0001 / Portiva')
    [ $langue = Fr ] && photographier "$principale" fenetre-principale.png
    xdotool windowactivate --sync "$principale" 2>/dev/null || xdotool windowfocus --sync "$principale"
    xdotool key --window "$principale" F1
    nom=guide-f1.png
    [ $langue = ENG ] && nom=guide-f1-en.png
    guide=$(fenetre 'Dillo')
    xdotool windowsize "$guide" 1000 760
    photographier "$guide" "$nom"
    # The browser the program started, by its process id.
    navigateur=$(xdotool getwindowpid "$guide" 2>/dev/null) && kill "$navigateur" 2>/dev/null || true
    kill $pid; wait $pid 2>/dev/null || true
done

# 3. The port warning for a programmer the user may not open: the emulator's pseudo-terminal
# as COM3, closed to everyone but root; the warning is shown to an unprivileged user.
preparer Fr "$vide"
"$app/portiva-progsim" --link "$dossier/com3" --full-speed </dev/null >/dev/null &
pids+=($!)
for _ in $(seq 50); do [ -e "$dossier/com3" ] && break; sleep 0.2; done
printf '[System]\r\nLangue=Fr\r\n[Ports]\r\nCOM3=%s\r\n' "$dossier/com3" >"$dossier/Portiva.ini"
chmod 0 "$(readlink -f "$dossier/com3")"
if [ "$(id -u)" -eq 0 ]; then
    setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=/nonexistent \
        "$dossier/portiva-captures" port 3 &
else
    "$dossier/portiva-captures" port 3 &
fi
pid=$!
photographier "$(fenetre '^Portiva$')" port-sans-droit.png
kill $pid; wait $pid 2>/dev/null || true
