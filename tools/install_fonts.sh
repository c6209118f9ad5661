#!/usr/bin/env bash
# Installs the IBM Plex fonts the interface uses into assets/fonts, from the npm registry.
# The packages are unpacked with `npm pack` only: none of their scripts ever runs.
set -euo pipefail
cd "$(dirname "$0")/.."
dest=assets/fonts
styles=(
  "plex-sans:IBMPlexSans-Regular"
  "plex-sans:IBMPlexSans-Medium"
  "plex-sans:IBMPlexSans-SemiBold"
  "plex-sans:IBMPlexSans-Bold"
  "plex-sans-condensed:IBMPlexSansCondensed-Medium"
  "plex-sans-condensed:IBMPlexSansCondensed-SemiBold"
  "plex-sans-condensed:IBMPlexSansCondensed-Bold"
)
need=0
for s in "${styles[@]}"; do
  [ -s "$dest/${s#*:}.woff2" ] || need=1
done
[ -s "$dest/OFL.txt" ] || need=1
if [ "$need" -eq 0 ]; then exit 0; fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$dest"
for pkg in plex-sans plex-sans-condensed; do
  (cd "$work" && npm pack --ignore-scripts --silent "@ibm/$pkg@2.0.0" >/dev/null)
  mkdir -p "$work/$pkg"
  tar -xzf "$work"/ibm-"$pkg"-2.0.0.tgz -C "$work/$pkg"
done
for s in "${styles[@]}"; do
  pkg=${s%%:*}
  name=${s#*:}
  file=$(find "$work/$pkg" -name "$name.woff2" | head -n 1)
  if [ -z "$file" ]; then
    echo "install_fonts: $name.woff2 not found in @ibm/$pkg" >&2
    exit 1
  fi
  cp "$file" "$dest/$name.woff2"
done
lic=$(find "$work/plex-sans" -iname 'LICENSE*' -o -iname 'OFL*' | head -n 1)
if [ -z "$lic" ]; then
  echo "install_fonts: licence text not found in @ibm/plex-sans" >&2
  exit 1
fi
cp "$lic" "$dest/OFL.txt"
echo "install_fonts: IBM Plex installed into $dest"
