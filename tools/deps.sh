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
