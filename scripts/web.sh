#!/usr/bin/env bash
# Builds the game for the browser into build/web/ (index.html, tilewright.js, .wasm, .data).
#
# Debian's emscripten cannot fetch its own ports offline, so SDL2, SDL2_ttf (FreeType with PNG for
# the colour emoji, HarfBuzz), SDL2_image, SDL2_mixer, SQLite and the hashes' library (Nettle) are
# built here from Debian's source packages, once, into build/web-deps/. Nothing downloads outside
# Debian's archive and npm.
#
#   scripts/web.sh            set-up (packages, sources), libraries, the game
#   scripts/web.sh --setup    only the packages and the browser test's npm client
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$PWD"
JOBS="${TW_WEB_JOBS:-6}"
DEPS="$ROOT/build/web-deps"
SRC="$DEPS/src"
PREFIX="$DEPS/prefix"
step() { echo "web: $*"; }

# --- packages -------------------------------------------------------------------------------------
# The host's compiler and tclsh make SQLite's single source file; nlohmann-json is headers only.
PACKAGES=(emscripten binaryen dpkg-dev fonttools fonts-noto-color-emoji fonts-dejavu-core chromium nodejs npm
          tcl build-essential cmake ninja-build nlohmann-json3-dev)
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# node and npm may come from elsewhere than Debian; they only have to be there.
if command -v node >/dev/null && command -v npm >/dev/null; then
  missing=("${missing[@]/nodejs}"); missing=("${missing[@]/npm}")
  read -r -a missing <<<"${missing[*]}"
fi
# Source packages come from the same archive as the binary ones, through a deb-src entry of its own.
SOURCES_LIST=/etc/apt/sources.list.d/tilewright-deb-src.sources
need_update=0
if ! grep -rqs "deb-src" /etc/apt/sources.list /etc/apt/sources.list.d/; then
  step "adding a deb-src entry for Debian's archive ($SOURCES_LIST)"
  $SUDO tee "$SOURCES_LIST" >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  need_update=1
fi
if [ ${#missing[@]} -gt 0 ] || [ "$need_update" = 1 ]; then
  step "installing: ${missing[*]:-(sources index only)}"
  $SUDO apt-get -o DPkg::Lock::Timeout=900 update -qq
  if [ ${#missing[@]} -gt 0 ]; then
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=900 install -y -qq \
      --no-install-recommends "${missing[@]}"
  fi
fi
# The browser test's DevTools client, from npm at the locked version (it brings no browser).
if [ ! -d tests/web/node_modules/chrome-remote-interface ]; then
  step "installing the DevTools client (npm ci in tests/web)"
  (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
fi
[ "${1:-}" = "--setup" ] && exit 0

# --- emscripten ------------------------------------------------------------------------------------
# Debian's emscripten keeps its prebuilt system libraries in a read-only cache; a writable copy (of
# links, so it costs no space) lets it write the few things it adds at link time.
export EM_CACHE="$DEPS/em-cache"
if [ ! -f "$EM_CACHE/.copied" ]; then
  step "preparing a writable emscripten cache"
  rm -rf "$EM_CACHE"
  mkdir -p "$DEPS"
  cp -al /usr/share/emscripten/cache "$EM_CACHE" 2>/dev/null || cp -a /usr/share/emscripten/cache "$EM_CACHE"
  touch "$EM_CACHE/.copied"
fi
export EM_FROZEN_CACHE=""
NODE_PATH="/usr/share/nodejs:/usr/lib/nodejs${NODE_PATH:+:$NODE_PATH}"
export NODE_PATH
mkdir -p "$SRC" "$PREFIX"
WEB_CFLAGS="-O2"
CMAKE_COMMON=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX"
              -DCMAKE_PREFIX_PATH="$PREFIX" -DCMAKE_FIND_ROOT_PATH="$PREFIX"
              -DBUILD_SHARED_LIBS=OFF -DCMAKE_C_FLAGS="$WEB_CFLAGS" -DCMAKE_POSITION_INDEPENDENT_CODE=OFF)

# Unpacks a Debian source package once; prints its folder.
source_of() {
  local pkg="$1"
  local dir
  dir=$(find "$SRC" -maxdepth 1 -mindepth 1 -type d -name "$pkg-[0-9]*" | head -1)
  if [ -z "$dir" ]; then
    (cd "$SRC" && apt-get source -qq "$pkg" >&2)
    dir=$(find "$SRC" -maxdepth 1 -mindepth 1 -type d -name "$pkg-[0-9]*" | head -1)
  fi
  [ -n "$dir" ] || { echo "web: no source for $pkg" >&2; exit 1; }
  echo "$dir"
}
# Builds one CMake project from a source package into the prefix, once.
cmake_dep() {
  local name="$1" pkg="$2"
  shift 2
  [ -f "$DEPS/$name.done" ] && return 0
  step "building $name from Debian source package $pkg"
  local dir
  dir=$(source_of "$pkg")
  emcmake cmake -S "$dir" -B "$DEPS/build-$name" "${CMAKE_COMMON[@]}" "$@" >"$DEPS/$name.log" 2>&1 ||
    { tail -30 "$DEPS/$name.log"; exit 1; }
  cmake --build "$DEPS/build-$name" -j "$JOBS" >>"$DEPS/$name.log" 2>&1 || { tail -30 "$DEPS/$name.log"; exit 1; }
  cmake --install "$DEPS/build-$name" >>"$DEPS/$name.log" 2>&1 || { tail -30 "$DEPS/$name.log"; exit 1; }
  touch "$DEPS/$name.done"
}

# zlib: Debian's source drops the Windows files its CMake build lists, so its C files go in directly.
if [ ! -f "$DEPS/zlib.done" ]; then
  step "building zlib from Debian source package zlib"
  dir=$(source_of zlib)
  mkdir -p "$DEPS/build-zlib" "$PREFIX/lib" "$PREFIX/include"
  [ -f "$dir/zconf.h" ] || cp "$dir/zconf.h.included" "$dir/zconf.h"
  objs=()
  for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees \
           trees uncompr zutil; do
    emcc $WEB_CFLAGS -DHAVE_UNISTD_H -DHAVE_STDARG_H -c "$dir/$f.c" -o "$DEPS/build-zlib/$f.o" &
    objs+=("$DEPS/build-zlib/$f.o")
  done
  wait
  for o in "${objs[@]}"; do [ -f "$o" ] || { echo "web: zlib did not build" >&2; exit 1; }; done
  emar rcs "$PREFIX/lib/libz.a" "${objs[@]}"
  cp "$dir/zlib.h" "$dir/zconf.h" "$PREFIX/include/"
  touch "$DEPS/zlib.done"
fi
cmake_dep png libpng1.6 -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DZLIB_ROOT="$PREFIX" -DZLIB_LIBRARY="$PREFIX/lib/libz.a" -DZLIB_INCLUDE_DIR="$PREFIX/include"
cmake_dep freetype freetype -DFT_REQUIRE_PNG=ON -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON \
  -DZLIB_LIBRARY="$PREFIX/lib/libz.a" -DZLIB_INCLUDE_DIR="$PREFIX/include" \
  -DPNG_LIBRARY="$PREFIX/lib/libpng16.a" -DPNG_PNG_INCLUDE_DIR="$PREFIX/include"
cmake_dep sdl2 libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF
# HarfBuzz, which the desktop's SDL2_ttf shapes (and kerns) text with: its single-file build.
if [ ! -f "$DEPS/harfbuzz.done" ]; then
  step "building HarfBuzz from Debian source package harfbuzz"
  dir=$(source_of harfbuzz)
  mkdir -p "$DEPS/build-harfbuzz" "$PREFIX/include/harfbuzz"
  em++ $WEB_CFLAGS -std=c++11 -fno-exceptions -fno-rtti -fno-threadsafe-statics -DHAVE_FREETYPE=1 -DHB_NO_MT \
    -I"$PREFIX/include/freetype2" -c "$dir/src/harfbuzz.cc" -o "$DEPS/build-harfbuzz/harfbuzz.o" \
    >"$DEPS/harfbuzz.log" 2>&1 || { tail -30 "$DEPS/harfbuzz.log"; exit 1; }
  emar rcs "$PREFIX/lib/libharfbuzz.a" "$DEPS/build-harfbuzz/harfbuzz.o"
  cp "$dir"/src/hb.h "$dir"/src/hb-*.h "$PREFIX/include/harfbuzz/"
  touch "$DEPS/harfbuzz.done"
fi
cmake_dep sdl2_ttf libsdl2-ttf -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=ON -DSDL2TTF_SAMPLES=OFF \
  -Dharfbuzz_LIBRARY="$PREFIX/lib/libharfbuzz.a" -Dharfbuzz_INCLUDE_PATH="$PREFIX/include/harfbuzz" \
  -DZLIB_LIBRARY="$PREFIX/lib/libz.a" -DZLIB_INCLUDE_DIR="$PREFIX/include" \
  -DPNG_LIBRARY="$PREFIX/lib/libpng16.a" -DPNG_PNG_INCLUDE_DIR="$PREFIX/include"
cmake_dep sdl2_image libsdl2-image -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_BACKEND_STB=OFF \
  -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_PNG_SAVE=ON -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF \
  -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_DEPS_SHARED=OFF \
  -DZLIB_LIBRARY="$PREFIX/lib/libz.a" -DZLIB_INCLUDE_DIR="$PREFIX/include" \
  -DPNG_LIBRARY="$PREFIX/lib/libpng16.a" -DPNG_PNG_INCLUDE_DIR="$PREFIX/include"

# The mixer with its built-in WAV reader only: the game's sounds are WAV, made or shipped.
cmake_dep sdl2_mixer libsdl2-mixer -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_CMD=OFF \
  -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF \
  -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVE=ON -DSDL2MIXER_DEPS_SHARED=OFF

# SQLite: the amalgamation is made by its own build with the host's compiler and tclsh, then
# compiled once for the browser. No threads; and no shared memory, which the browser's file system
# lacks: each connection holds its database alone, so that the write-ahead log the game (and the
# desktop's copy of a data folder) uses keeps its index in the connection's own memory.
if [ ! -f "$DEPS/sqlite.done" ]; then
  step "building SQLite from Debian source package sqlite3"
  dir=$(source_of sqlite3)
  mkdir -p "$DEPS/build-sqlite"
  (cd "$DEPS/build-sqlite" && "$dir/configure" --disable-tcl >"$DEPS/sqlite.log" 2>&1 &&
    make sqlite3.c >>"$DEPS/sqlite.log" 2>&1) || { tail -30 "$DEPS/sqlite.log"; exit 1; }
  emcc -O2 -c "$DEPS/build-sqlite/sqlite3.c" -o "$DEPS/build-sqlite/sqlite3.o" \
    -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_MEMSTATUS=0 \
    -DSQLITE_MAX_MMAP_SIZE=0 -DSQLITE_DEFAULT_LOCKING_MODE=1 >>"$DEPS/sqlite.log" 2>&1
  emar rcs "$PREFIX/lib/libsqlite3.a" "$DEPS/build-sqlite/sqlite3.o"
  cp "$DEPS/build-sqlite/sqlite3.h" "$DEPS/build-sqlite/sqlite3ext.h" "$PREFIX/include/" 2>/dev/null ||
    cp "$DEPS/build-sqlite/sqlite3.h" "$PREFIX/include/"
  touch "$DEPS/sqlite.done"
fi

# Nettle: MD5, SHA-256 with HMAC, and base64 where the desktop uses OpenSSL. Portable C only.
if [ ! -f "$DEPS/nettle.done" ]; then
  step "building Nettle from Debian source package nettle"
  dir=$(source_of nettle)
  mkdir -p "$DEPS/build-nettle"
  (cd "$DEPS/build-nettle" &&
    emconfigure "$dir/configure" --host=wasm32-unknown-emscripten --prefix="$PREFIX" --disable-assembly \
      --disable-shared --disable-public-key --disable-openssl --disable-documentation --disable-fat \
      CFLAGS="$WEB_CFLAGS" >"$DEPS/nettle.log" 2>&1 &&
    emmake make -j "$JOBS" libnettle.a >>"$DEPS/nettle.log" 2>&1 &&
    emmake make install-headers >>"$DEPS/nettle.log" 2>&1 &&
    cp libnettle.a "$PREFIX/lib/") || { tail -30 "$DEPS/nettle.log"; exit 1; }
  touch "$DEPS/nettle.done"
fi

# --- the game ----------------------------------------------------------------------------------------
step "building the game"
emcmake cmake -S . -B build/web-cmake -G Ninja -DCMAKE_BUILD_TYPE=Release -DTW_BUILD_TESTS=OFF \
  -DTW_BUILD_BENCH=OFF -DTW_WEB_PREFIX="$PREFIX" -DCMAKE_PREFIX_PATH="$PREFIX" \
  -DCMAKE_FIND_ROOT_PATH="$PREFIX" -DTW_WEB_OUT="$ROOT/build/web" >/dev/null
cmake --build build/web-cmake -j "$JOBS"
step "done: build/web/ ($(du -sb build/web | cut -f1) bytes)"
