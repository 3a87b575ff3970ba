#!/usr/bin/env bash
# unpack_wine32.sh DIRECTORY
#
# Puts 32-bit Wine and an emulator for it into the directory, unless they are there. Nothing is
# installed, and the machine's apt only lends its sources.
set -euo pipefail

tree=$1
version=$(dpkg-query -W -f '${Version}' wine64) # whose server it uses
[[ ! -e $tree/$version ]] || exit 0

# apt_get ARCHITECTURE ARGUMENT...: keeps its state in the current directory, and runs no hooks.
apt_get() {
  apt-get -qq -c <(echo '#clear APT::Update;') -o Dir::State="$PWD" -o Dir::Cache="$PWD" \
    -o APT::Sandbox::User="$(id -un)" -o APT::Architecture="$1" -o APT::Architectures="$1" "${@:2}"
}

rm -rf "$tree"
mkdir -p "$tree/apt/lists/partial"
cd "$tree/apt"
apt_get i386 update
apt_get i386 download {wine32,libwine}="$version"

# The emulator is Debian 13's. That of Debian 12 ignores MAP_FIXED_NOREPLACE and gives all threads
# one descriptor table, so Wine hangs or crashes.
# shellcheck disable=SC2016 # the variable is apt's
mirror=$(apt_get i386 indextargets --format '$(REPO_URI)' 'Label: Debian' | sed -n 1p)
echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror trixie main" >list
trixie=(-o Dir::Etc::SourceList="$PWD/list" -o Dir::Etc::SourceParts=/dev/null)
apt_get amd64 "${trixie[@]}" update
apt_get amd64 "${trixie[@]}" download qemu-user/trixie

cd "$tree"
for package in apt/*wine*.deb; do dpkg-deb --extract "$package" .; done
dpkg-deb --fsys-tarfile apt/qemu-user*.deb | tar -x ./usr/bin/qemu-i386
# The package's own script would have made this file.
cp /usr/lib/x86_64-linux-gnu/wine/i386-windows/zlib1.dll usr/lib/i386-linux-gnu/wine/i386-windows
# Wine starts every process through its preloader.
ln -s ../../bin/qemu-i386 usr/lib/wine/wine-preloader
rm -r apt
touch "$version"
