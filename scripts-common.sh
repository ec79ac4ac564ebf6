# Shared by run.sh and test.sh: installs the Debian packages the build needs when
# they are missing, then configures and builds. The README lists the same packages
# between its "packages" markers; vz_check_readme_packages (a test of its own)
# fails when the two lists differ.
VZ_PACKAGES="cmake g++ make pkg-config qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-translations-l10n
libqt6svg6 libsqlite3-dev libminizip-dev zlib1g-dev libgl-dev xvfb xauth fonts-dejavu-core poppler-utils
dpkg-dev file libpq-dev postgresql-15 libboost-dev chromium nodejs npm wrk nginx"

# The build folder (VZ_BUILD_FOLDER, default build/) and extra configure options
# (VZ_CMAKE_ARGS), so that CI can build a second configuration beside the first.
VZ_BUILD_FOLDER="${VZ_BUILD_FOLDER:-build}"

vz_install_packages() {
    local missing=()
    # A package another installed one stands in for counts as there (a Node.js
    # build that brings its own npm, say).
    local provided
    provided=$(dpkg-query -W -f='${db:Status-Abbrev} ${Provides}\n' 2>/dev/null | grep '^ii' | cut -c4- |
        tr ',' '\n' | sed 's/(.*//; s/ //g' | sort -u)
    for p in $VZ_PACKAGES; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
            echo "$provided" | grep -qx "$p" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local command="apt-get install --no-install-recommends ${missing[*]}"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null 2>&1; then
            echo "vantor ZARNE needs Debian packages that are missing; as root, run: $command" >&2
            exit 1
        fi
        sudo="sudo"
    fi
    echo "Installing: ${missing[*]}"
    if ! { $sudo apt-get update -qq &&
           DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"; }; then
        echo "Could not install the missing packages; as root, run: $command" >&2
        exit 1
    fi
}

# The browser tests' npm tools (puppeteer-core, axe-core), exactly as locked, into
# tests/web/node_modules; they drive Debian's chromium, so no browser is downloaded.
vz_install_test_tools() {
    (cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >/dev/null) || {
        echo "Could not install the browser tests' npm packages (npm ci in tests/web)" >&2
        exit 1
    }
}

# Builds the given targets (all when none is named).
vz_build() {
    local targets=()
    for t in "$@"; do targets+=(--target "$t"); done
    # shellcheck disable=SC2086
    cmake -S . -B "$VZ_BUILD_FOLDER" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${VZ_CMAKE_ARGS:-} >/dev/null
    cmake --build "$VZ_BUILD_FOLDER" -j"$(nproc)" "${targets[@]}"
}

# The README's package list (the words between its two "packages" markers) must
# be the script's.
vz_check_readme_packages() {
    local readme script
    readme=$(sed -n '/<!-- packages -->/,/<!-- \/packages -->/p' README.md | sed '1d;$d' | tr -d '`.:' | tr ' ' '\n' | sed '/^$/d' | sort)
    script=$(echo $VZ_PACKAGES | tr ' ' '\n' | sort)
    if [ "$readme" != "$script" ]; then
        echo "README.md's package list differs from scripts-common.sh's:" >&2
        diff <(echo "$script") <(echo "$readme") >&2
        return 1
    fi
}
