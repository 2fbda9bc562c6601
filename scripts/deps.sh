# Sourced by test.sh and run.sh: installs the Debian packages the project needs when run as root,
# or names them and stops otherwise.
ERM_PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-serialport-dev qt6-charts-dev libgl-dev
              qt6-image-formats-plugins libgtest-dev libgmock-dev xvfb xauth g++-mingw-w64-x86-64
              clang libclang-rt-14-dev fonts-dejavu-core qt6-translations-l10n dpkg-dev
              poppler-utils libqt6sql6-sqlite libqt6sql6-psql postgresql)

erm_install_deps() {
  local missing=() p
  for p in "${ERM_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  if [ "$(id -u)" = 0 ]; then
    echo "Installing: ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
  else
    echo "Missing Debian packages; install them with:" >&2
    echo "  sudo apt-get install ${missing[*]}" >&2
    return 1
  fi
}
