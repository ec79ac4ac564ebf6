# Shared by run.sh and test.sh: installs the Debian packages the build needs when
# they are missing, then configures and builds into build/.
VZ_PACKAGES="cmake g++ make pkg-config qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-translations-l10n
libqt6svg6 libsqlite3-dev libminizip-dev zlib1g-dev libbenchmark-dev libgl-dev xvfb xauth fonts-dejavu-core poppler-utils"

vz_install_packages() {
    local missing=()
    for p in $VZ_PACKAGES; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

vz_build() {
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build -j"$(nproc)"
}
