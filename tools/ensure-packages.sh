#!/usr/bin/env bash
# Installs the Debian packages Lexandor needs to build, run and test, when any is missing, and
# the further ones named as arguments. Uses sudo when not run as root.
set -euo pipefail

packages=(
    g++ make cmake pkg-config
    qt6-base-dev libqt6sql6-sqlite libqt6sql6-psql libpq-dev postgresql-15
    libsqlite3-dev sqlite3 libicu-dev
    fonts-liberation2
    clang-format
    chromium chromium-driver python3-selenium
    help2man desktop-file-utils appstream
    mdbtools-dev libglib2.0-dev libxml2-utils
    xvfb xauth xdotool imagemagick
    libhunspell-dev hunspell-en-us hunspell-de-de hunspell-fr hunspell-hu hunspell-nl hunspell-pl
    stardict-tools sdcv omegat default-jdk-headless
    "$@"
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
