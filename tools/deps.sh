# Sourced by play.sh and test.sh: installs the Debian packages the build needs, once.
# As root it runs apt-get itself; otherwise it prints the one command to run and stops.

TALLY_PLAY_PACKAGES="build-essential cmake pkg-config libsdl2-dev libepoxy-dev libglm-dev nlohmann-json3-dev libstb-dev fonts-quicksand fonts-dejavu-core libgl1-mesa-dri libegl1 libegl-mesa0 libgtest-dev libgmock-dev libbenchmark-dev"
TALLY_TEST_PACKAGES="$TALLY_PLAY_PACKAGES xvfb xauth mono-runtime mono-mcs clang libclang-rt-14-dev"
# Peers measured beside the engine in bench/ only; the build and the tests do without them.
TALLY_BENCH_PACKAGES="libbox2d-dev libtweeny-dev"

tally_install_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages. Run once:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q >&2
  apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
}

# Optional packages: installed when running as root, otherwise left out without stopping.
tally_offer_packages() {
  [ "$(id -u)" -eq 0 ] || return 0
  tally_install_packages "$@"
}

tally_jobs() {
  local n
  n=$(nproc 2>/dev/null || echo 2)
  echo "$n"
}

# --- the browser build (./play.sh --web, ./test.sh web) -----------------------------------
# emscripten and Debian's chromium from apt, SDL2 from Debian's own source package (built
# for the browser by tools/web.sh and kept), the browser tests' driver from npm. Nothing
# here runs at build time: the build and the tests use what this put in place.
TALLY_WEB_PACKAGES="emscripten chromium dpkg-dev cmake make libglm-dev nlohmann-json3-dev libstb-dev fonts-quicksand"
TALLY_PUPPETEER="puppeteer-core@24.43.1"

tally_web_cache() { echo "${TALLY_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tallysnake}"; }

# The machine's own apt entries as source entries: the same archives, suites and keys, so
# no archive is named here.
tally_source_entries() {
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    case "$f" in */tallysnake-src.sources) continue ;; esac
    grep -q '^Types:.*\bdeb\b' "$f" || continue
    sed 's/^Types:.*/Types: deb-src/' "$f"
    echo
  done
}
tally_source_lines() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -e "$f" ] || continue
    case "$f" in */tallysnake-src.list) continue ;; esac
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f"
  done
}

# Debian's SDL2 source, unpacked once into the cache.
tally_sdl2_source() {
  local cache src
  cache="$(tally_web_cache)/sdl2-src"
  src=$(ls -d "$cache"/libsdl2-*/ 2>/dev/null | head -n1 || true)
  if [ -n "$src" ] && [ -f "$src/CMakeLists.txt" ]; then echo "${src%/}"; return 0; fi
  if ! apt-cache showsrc libsdl2 2>/dev/null | grep -q '^Package: libsdl2'; then
    if [ "$(id -u)" -ne 0 ]; then
      echo "No source entries for apt. Run once (as root): . tools/deps.sh && tally_add_source_entries" >&2
      exit 1
    fi
    tally_add_source_entries
  fi
  mkdir -p "$cache"
  (cd "$cache" && apt-get source -q libsdl2 >&2) || { echo "tallysnake: apt-get source libsdl2 failed" >&2; exit 1; }
  src=$(ls -d "$cache"/libsdl2-*/ | head -n1)
  echo "${src%/}"
}

tally_add_source_entries() {
  local entries lines
  entries=$(tally_source_entries)
  lines=$(tally_source_lines)
  [ -n "$entries" ] && printf '%s\n' "$entries" > /etc/apt/sources.list.d/tallysnake-src.sources
  [ -n "$lines" ] && printf '%s\n' "$lines" > /etc/apt/sources.list.d/tallysnake-src.list
  if [ -z "$entries" ] && [ -z "$lines" ]; then
    echo "tallysnake: no apt entries found to make source entries from" >&2
    exit 1
  fi
  apt-get update -q >&2
}

# puppeteer-core drives Debian's chromium; its own browser download is skipped.
tally_puppeteer() {
  local prefix
  prefix="$(tally_web_cache)/node"
  if [ ! -f "$prefix/node_modules/puppeteer-core/package.json" ] ||
     ! grep -q "\"version\": \"${TALLY_PUPPETEER#*@}\"" "$prefix/node_modules/puppeteer-core/package.json"; then
    mkdir -p "$prefix"
    echo "Installing $TALLY_PUPPETEER into $prefix" >&2
    PUPPETEER_SKIP_DOWNLOAD=1 npm install --prefix "$prefix" --no-audit --no-fund --no-save "$TALLY_PUPPETEER" >&2
  fi
  echo "$prefix/node_modules"
}

tally_web_deps() {
  tally_install_packages $TALLY_WEB_PACKAGES
  # Some machines have node and npm from one package of another origin: ask for the
  # commands, not for Debian's package names.
  command -v node >/dev/null || tally_install_packages nodejs
  command -v npm >/dev/null || tally_install_packages npm
  tally_sdl2_source >/dev/null
}
