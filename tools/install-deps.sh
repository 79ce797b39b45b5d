#!/usr/bin/env bash
# Installs the Debian packages a set needs, and nothing when every one of them
# is present already.
#   runtime  building and running the program (make run)
#   dev      runtime plus the tests, fuzzing, benchmarks, screenshots and the
#            package checks (make test, make fuzz and the other developer targets)
# Usage: tools/install-deps.sh [runtime|dev]   (default dev)
set -euo pipefail

runtime=(
  cmake g++ make pkg-config
  qt6-base-dev libgl-dev
  qt6-qpa-plugins libqt6svg6 qt6-translations-l10n
  fonts-ipafont-gothic
)
dev=(
  "${runtime[@]}"
  libgtest-dev libgmock-dev
  xvfb xauth x11-utils openbox
  rsync strace rclone
  dbus-daemon
  exfat-fuse exfatprogs ntfs-3g fusefat dosfstools xfsprogs btrfs-progs fuse3 mount
  sshfs openssh-server openssh-client
  clang libclang-rt-14-dev
  desktop-file-utils lintian dpkg-dev file
  pmccabe
)

case "${1:-dev}" in
  runtime) packages=("${runtime[@]}") ;;
  dev) packages=("${dev[@]}") ;;
  *) echo "usage: $0 [runtime|dev]" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
