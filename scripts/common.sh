# shellcheck shell=bash
# What the scripts share. Source it. It leaves the current directory alone, and writes to standard
# error only.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

# install_packages PACKAGE...: installs those Debian packages that are missing.
install_packages() {
  local package missing=() as_root=()
  if ! command -v dpkg-query >/dev/null; then
    echo "This is no Debian system; it must have the like of: $*"
    return
  fi
  for package; do
    [[ $(dpkg-query -W -f '<${db:Status-Status}>' "$package" 2>/dev/null) == *'<installed>'* ]] ||
      missing+=("$package")
  done
  ((${#missing[@]})) || return 0
  ((EUID == 0)) || as_root=(sudo)
  "${as_root[@]}" apt-get update -qq &&
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
      apt-get install -qq --no-install-recommends "${missing[@]}"
} >&2

# The packages that a preset needs, one a line.
packages_for() {
  printf '%s\n' g++ cmake ninja-build
  case $1 in
    default) printf '%s\n' libgmock-dev libbenchmark-dev pkgconf ;;
    asan | tsan) printf '%s\n' libgmock-dev ;;
    fuzz) printf '%s\n' libgmock-dev clang libclang-rt-dev ;;
    i386) printf '%s\n' googletest g++-multilib qemu-user ;;
    win32) printf '%s\n' googletest g++-mingw-w64-i686-posix wine wine64 libc6-i386 lib32gcc-s1 ;;
    win64) printf '%s\n' googletest g++-mingw-w64-x86-64-posix wine wine64 ;;
  esac
  [[ $1 == library ]] || printf '%s\n' mpeg2dec mpg123
}

# install_packages_for PRESET...
install_packages_for() {
  local preset packages
  mapfile -t packages < <(for preset; do packages_for "$preset"; done | sort -u)
  install_packages "${packages[@]}"
}

# build PRESET [TARGET...]: installs what the preset needs and builds it in $root/build/PRESET.
build() {
  local preset=$1
  shift
  install_packages_for "$preset" &&
    cmake -S "$root" --preset "$preset" --log-level=WARNING &&
    cmake --build "$root/build/$preset" --parallel "$jobs" --target "${@:-all}"
} >&2
