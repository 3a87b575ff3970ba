#!/usr/bin/env bash
# check_package.sh SOURCE_DIRECTORY BUILD_DIRECTORY
#
# Installs the library, and builds and runs the README's program against it both ways.
set -euxo pipefail
source=$1 build=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

# The host must succeed and leave a stream with pictures in its directory.
run_host() {
  mkdir "$1/run"
  (cd "$1/run" && ../host)
  (($(mpeg2dec -s -o md5 "$1"/run/* | wc -l) > 0))
}

cmake --install "$build" --prefix "$scratch/prefix"
# shellcheck disable=SC2016 # the backquotes are Markdown's
sed -n '/^```c$/,/^```$/{/^```c$/d; /^```$/q; p}' "$source/README.md" >host.c

cmake -S "$source/tests/artefacts/consumer" -B with_cmake \
  -DCMAKE_PREFIX_PATH="$scratch/prefix" -DHOST_SOURCE="$scratch/host.c"
cmake --build with_cmake
run_host with_cmake

PKG_CONFIG_LIBDIR=$(find "$scratch/prefix" -name pkgconfig)
export PKG_CONFIG_LIBDIR
flags=$(pkg-config --cflags --libs mivu)
mkdir with_pkg_config
# shellcheck disable=SC2086 # several words
"$CC" -std=c99 -Wall -Wextra -Wpedantic -Werror host.c $flags -o with_pkg_config/host
LD_LIBRARY_PATH=$(pkg-config --variable=libdir mivu) run_host with_pkg_config

# Without the tests, nothing is looked for that a bare machine lacks.
cmake -S "$source" -B bare -DBUILD_TESTING=OFF --no-warn-unused-cli \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
