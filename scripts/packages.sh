# Debian packages the project needs, and a function that installs the missing ones.
# Sourced by run.sh and test.sh.

BUILD_PACKAGES=(build-essential cmake ninja-build pkgconf libzip-dev zlib1g-dev libexpat1-dev
    libxlsxwriter-dev)
UI_PACKAGES=(qt6-base-dev libfontconfig-dev qt6-translations-l10n libgl-dev fonts-ipafont-gothic)
TEST_PACKAGES=(libgtest-dev libbenchmark-dev clang libclang-rt-14-dev clang-format xvfb
    desktop-file-utils appstream dpkg-dev file xdotool
    fonts-hanazono poppler-utils cups-daemon cups-client printer-driver-cups-pdf
    dbus at-spi2-core python3-gi gir1.2-atspi-2.0
    python3 python3-openpyxl python3-olefile libreoffice-calc-nogui)

ensure_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; return 1; }
        sudo=(sudo)
    fi
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

build_jobs() {
    nproc 2>/dev/null || echo 2
}
