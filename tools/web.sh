#!/usr/bin/env bash
# The browser build. Usage:
#   tools/web.sh build            SDL2 for the browser (once, kept), then the site in build/web
#   tools/web.sh serve [--port N] serve build/web on http://127.0.0.1:N/ (default 8765)
#   tools/web.sh test             build, then the browser tests (headless chromium)
#   tools/web.sh measure          sizes, first-frame time and frame logic times (docs/phones.md)
#   tools/web.sh sdl2             only SDL2 for the browser
# ./play.sh --web and ./test.sh web call it; tools/deps.sh installs what it needs.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/deps.sh

# emscripten's optimizer needs Debian's JavaScript modules (node-acorn).
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

web_sdl2() {
  local cache prefix src stamp want
  cache="$(tally_web_cache)"
  prefix="$cache/sdl2-web"
  src=$(tally_sdl2_source)
  # A new SDL2 source or a new compiler makes a new build.
  want="$(basename "$src") $(emcc --version | head -n1)"
  stamp="$prefix/.tallysnake-built"
  if [ -f "$prefix/lib/libSDL2.a" ] && [ "$(cat "$stamp" 2>/dev/null)" = "$want" ]; then return 0; fi
  echo "Building SDL2 for the browser from $src (once; kept in $prefix)" >&2
  local started=$SECONDS
  rm -rf "$cache/sdl2-build" "$prefix"
  emcmake cmake -S "$src" -B "$cache/sdl2-build" -DCMAKE_BUILD_TYPE=Release -DSDL_SHARED=OFF -DSDL_STATIC=ON \
    -DSDL_TEST=OFF -DCMAKE_INSTALL_PREFIX="$prefix" >"$cache/sdl2-build.log" 2>&1 ||
    { tail -n 30 "$cache/sdl2-build.log" >&2; echo "tallysnake: configuring SDL2 failed (log: $cache/sdl2-build.log)" >&2; exit 1; }
  cmake --build "$cache/sdl2-build" -j "$(tally_jobs)" >>"$cache/sdl2-build.log" 2>&1 &&
    cmake --install "$cache/sdl2-build" >>"$cache/sdl2-build.log" 2>&1 ||
    { tail -n 30 "$cache/sdl2-build.log" >&2; echo "tallysnake: building SDL2 failed (log: $cache/sdl2-build.log)" >&2; exit 1; }
  echo "$want" >"$stamp"
  rm -rf "$cache/sdl2-build"
  echo "SDL2 for the browser built in $((SECONDS - started)) s" >&2
}

web_build() {
  tally_web_deps
  web_sdl2
  cmake --preset web -DTALLY_WEB_SDL2="$(tally_web_cache)/sdl2-web" >/dev/null
  cmake --build --preset web -j "$(tally_jobs)"
}

web_serve() {
  local port=8765
  while [ $# -gt 0 ]; do
    case "$1" in
      --port) port="${2:?--port needs a number}"; shift 2 ;;
      --port=*) port="${1#--port=}"; shift ;;
      *) echo "tallysnake: unknown option for serving: $1" >&2; exit 2 ;;
    esac
  done
  case "$port" in ''|*[!0-9]*) echo "tallysnake: --port expects a number, got \"$port\"" >&2; exit 2 ;; esac
  exec node web/serve.cjs build/web "$port"
}

web_test() {
  web_build
  local modules
  modules=$(tally_puppeteer)
  NODE_PATH="$modules:$NODE_PATH" TALLY_SITE="$PWD/build/web" node --test --test-concurrency=1 web/tests/
}

web_measure() {
  local modules
  modules=$(tally_puppeteer)
  NODE_PATH="$modules:$NODE_PATH" TALLY_SITE="$PWD/build/web" node web/measure.cjs
}

case "${1:-}" in
  sdl2) tally_web_deps; web_sdl2 ;;
  build) web_build ;;
  serve) shift; web_serve "$@" ;;
  test) web_test ;;
  measure) web_measure ;;
  *) sed -n '2,8p' "$0" >&2; exit 2 ;;
esac
