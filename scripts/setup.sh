#!/usr/bin/env bash
# Installs everything the build and the tests need, from Debian's packages.
# Safe to run again: it does nothing when everything is already in place.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

packages=(
  cmake make ninja-build pkg-config dpkg-dev
  mingw-w64 g++-mingw-w64-x86-64 gcc-mingw-w64-x86-64 libz-mingw-w64-dev
  wine wine64 xvfb xauth x11-utils xdotool
  gsoap googletest patch
  locales fonts-wqy-microhei
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Wine needs the Linux locale for Chinese file names.
if ! locale -a 2>/dev/null | grep -qi '^zh_CN\.utf8$'; then
  echo "setup: generating zh_CN.UTF-8"
  $sudo sed -i 's/^# *zh_CN.UTF-8 UTF-8/zh_CN.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^zh_CN.UTF-8 UTF-8' /etc/locale.gen || echo 'zh_CN.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
  $sudo locale-gen >/dev/null
fi

# gSOAP's runtime source comes only in Debian's source package.
third="$top/third_party"
if ! ls "$third"/gsoap-*/gsoap/stdsoap2.cpp >/dev/null 2>&1; then
  echo "setup: fetching gSOAP's runtime source"
  list=/etc/apt/sources.list.d/nimbrel-src.sources
  if [ ! -f "$list" ]; then
    # Take the machine's own deb entries and add their source twins.
    src=$(mktemp)
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      case "$f" in *nimbrel-src.sources) continue;; esac
      awk 'BEGIN{RS="";ORS="\n\n"} /Types:[^\n]*deb/ && /debian/ {sub(/Types:[^\n]*/,"Types: deb-src"); print}' "$f" >>"$src"
    done
    if [ -f /etc/apt/sources.list ]; then
      grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' >"$src.list" || true
      [ -s "$src.list" ] && $sudo cp "$src.list" /etc/apt/sources.list.d/nimbrel-src.list
      rm -f "$src.list"
    fi
    [ -s "$src" ] && $sudo cp "$src" "$list"
    rm -f "$src"
  fi
  $sudo apt-get update -qq
  mkdir -p "$third"
  # As root, apt would download as its sandbox user and warn that it cannot.
  sandbox=()
  [ -n "$sudo" ] || sandbox=(-o APT::Sandbox::User=root)
  (cd "$third" && apt-get "${sandbox[@]}" source -qq --download-only gsoap >/dev/null && dpkg-source -x --skip-patches gsoap_*.dsc >/dev/null 2>&1 || dpkg-source -x gsoap_*.dsc >/dev/null)
  rm -f "$third"/gsoap_*.{dsc,tar.*} "$third"/gsoap_*.debian.tar.*
  ls "$third"/gsoap-*/gsoap/stdsoap2.cpp >/dev/null
fi
echo "setup: ready"
