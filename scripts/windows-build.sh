#!/usr/bin/env bash
# Cross-builds Tallivo for 64-bit Windows, tests it under Wine and packages it
# as a portable zip and an installer.
#
#   scripts/windows-build.sh [STAGE...]
#
# Stages, in order (default: all of them):
#   qt       build Qt for MinGW once into the cache (skipped when cached)
#   libs     build the workbook libraries (expat, libzip, libxlsxwriter) once
#            into the cache the same way (skipped when cached)
#   build    cross-build the window program, tallivo-cli and the tests
#   test     run every test program under Wine (scripts/wine-test.sh)
#   package  make the portable zip, the installer and the .msi, and check them
#
# Qt is built from Debian's own source package of the Qt the system has (with
# Debian's patches), so the host's moc/rcc/uic match it exactly. It lands in
# ${XDG_CACHE_HOME:-~/.cache}/tallivo/, keyed by the Qt version and the
# toolchain; a build that did not finish is never taken for one that did.
#
# Environment: TALLIVO_JOBS (parallel jobs, default all cores),
# TALLIVO_CACHE (cache folder), TALLIVO_WINDOWS_BUILD (build folder,
# default build-windows in the checkout), TALLIVO_HOMEPAGE (the project's
# address for the About box and the packages; without it the placeholder is
# used, and the package stage says so).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
source scripts/packages.sh

WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64 wine fonts-wine
    libwine-dev nsis wixl msitools googletest libz-mingw-w64-dev qt6-base-dev qt6-base-dev-tools
    qt6-translations-l10n fonts-ipafont-gothic xvfb zip unzip dpkg-dev python3 poppler-utils)

jobs=${TALLIVO_JOBS:-$(build_jobs)}
cache=${TALLIVO_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tallivo}
out=${TALLIVO_WINDOWS_BUILD:-$root/build-windows}
toolchain=$root/cmake/mingw-w64-x86_64.cmake
triple=x86_64-w64-mingw32

log() { printf '== %s\n' "$*"; }
die() { printf 'windows-build: %s\n' "$*" >&2; exit 1; }
seconds_since() { echo $(($(date +%s) - $1)); }

# What Qt is built with. Anything here changes the cache key.
QT_CONFIGURE_OPTIONS=(
    -DCMAKE_BUILD_TYPE=Release
    -DBUILD_SHARED_LIBS=ON
    -DQT_HOST_PATH=/usr
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_xml=OFF -DFEATURE_dbus=OFF
    -DFEATURE_concurrent=OFF -DFEATURE_vulkan=OFF -DFEATURE_icu=OFF
    -DFEATURE_pkg_config=OFF -DFEATURE_qmake=OFF
    # Bundled copies: the MinGW root has none of these libraries.
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
    -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF
    -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_libb2=OFF
    -DFEATURE_system_textmarkdownreader=OFF
    # FEATURE_opengl=OFF is overridden by the platform's default; the input is not.
    -DINPUT_opengl=no
    # Qt 6.4 compiles its DirectWrite font code only together with Direct2D.
    -DFEATURE_direct2d=ON
    -DFEATURE_testlib=ON -DFEATURE_printsupport=ON -DFEATURE_widgets=ON
)

qt_version() { dpkg-query -W -f='${Version}' qt6-base-dev; }

qt_key() {
    local gcc_pkg
    gcc_pkg=$(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix)
    local hash
    hash=$({ printf '%s\n' "$(qt_version)" "$gcc_pkg" "${QT_CONFIGURE_OPTIONS[@]}"
        cat "$toolchain"; declare -f write_wintab_headers stage_qt; } | sha256sum | cut -c1-12)
    echo "qt-$(qt_version | sed 's/[^A-Za-z0-9.+-]/_/g')-mingw-gcc$($triple-g++-posix -dumpversion)-$hash"
}

# Debian's source package PACKAGE of VERSION, fetched through a private
# deb-src list so the system's apt configuration is left alone, and unpacked
# (with Debian's patches, security fixes included) into SRCDIR. When the
# mirror no longer has that version (a security update whose source it does
# not carry), the newest it has; the one unpacked is written to SRCDIR.version.
fetch_source() {
    local package=$1 version=$2 srcdir=$3 apt codename dsc candidate
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    apt=$cache/apt
    mkdir -p "$apt/lists/partial" "$apt/archives/partial" "$cache/src"
    cat >"$apt/sources.list" <<EOF
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $codename main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $codename-updates main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian-security $codename-security main
EOF
    local aptopts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/none"
        -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o "APT::Sandbox::User=root")
    dsc=$(ls "$cache/src/${package}_${version#*:}.dsc" 2>/dev/null || true)
    if [ -z "$dsc" ]; then
        log "Fetching the source of $package $version"
        apt-get "${aptopts[@]}" -qq update
        for candidate in "$version" $(apt-cache "${aptopts[@]}" showsrc "$package" |
            sed -n 's/^Version: //p' | sort -rV); do
            if (cd "$cache/src" && apt-get "${aptopts[@]}" -qq source --download-only \
                "$package=$candidate" >/dev/null 2>&1); then
                dsc=$cache/src/${package}_${candidate#*:}.dsc
                [ "$candidate" = "$version" ] ||
                    log "  $package $version is not on the mirror: $candidate instead"
                break
            fi
        done
    fi
    [ -n "$dsc" ] && [ -f "$dsc" ] || die "no source package of $package $version"
    rm -rf "$srcdir"
    mkdir -p "$(dirname "$srcdir")"
    dpkg-source --no-check -x "$dsc" "$srcdir" >"$srcdir.unpack.log" 2>&1 ||
        { cat "$srcdir.unpack.log"; die "could not unpack $dsc"; }
    sed -n 's/^Version: //p' "$dsc" >"$srcdir.version"
}

# Debian's source package of the installed Qt.
fetch_qt_source() {
    fetch_source qt6-base "$(qt_version)" "$1"
}

# Debian's cleaned Qt source has no copy of the tablet headers the windows
# platform plugin includes; Wine's own (from libwine-dev, installed above)
# serve, given the three macros they expect from elsewhere.
write_wintab_headers() {
    local dir=$1 wine=/usr/include/wine/wine/windows
    [ -f "$wine/wintab.h" ] || die "$wine/wintab.h missing (package libwine-dev)"
    mkdir -p "$dir"
    cat >"$dir/wintab.h" <<EOF
#pragma once
#include <windows.h>
#ifndef WINELIB_NAME_AW
#ifdef UNICODE
#define WINELIB_NAME_AW(name) name##W
#else
#define WINELIB_NAME_AW(name) name##A
#endif
#endif
#ifndef API
#define API WINAPI
#endif
#ifndef DECL_WINELIB_TYPE_AW
#define DECL_WINELIB_TYPE_AW(type) typedef WINELIB_NAME_AW(type) type;
#endif
#include "$wine/wintab.h"
EOF
    printf '#pragma once\n#include "%s/pktdef.h"\n' "$wine" >"$dir/pktdef.h"
}

stage_qt() {
    local key prefix work start
    key=$(qt_key)
    prefix=$cache/$key
    mkdir -p "$cache"
    exec 9>"$cache/$key.lock"
    flock 9
    if [ -f "$prefix/.complete" ]; then
        log "Qt for MinGW: cached in $prefix"
        return 0
    fi
    # A folder without the marker is a build that was cut short.
    rm -rf "$prefix"
    work=$cache/work/$key
    rm -rf "$work"
    start=$(date +%s)
    fetch_qt_source "$work/src"
    write_wintab_headers "$work/wintab"
    log "Configuring Qt for MinGW"
    local t0
    t0=$(date +%s)
    cmake -S "$work/src" -B "$work/build" -G Ninja -Wno-dev \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_CXX_FLAGS="-I$work/wintab" \
        "${QT_CONFIGURE_OPTIONS[@]}" >"$work/configure.log" 2>&1 ||
        { tail -40 "$work/configure.log"; die "Qt configure failed (log: $work/configure.log)"; }
    log "  configured in $(seconds_since "$t0") s"
    t0=$(date +%s)
    log "Building Qt for MinGW on $jobs jobs"
    cmake --build "$work/build" -j "$jobs" >"$work/build.log" 2>&1 ||
        { grep -A20 -m3 '^FAILED' "$work/build.log" | head -80; die "Qt build failed (log: $work/build.log)"; }
    log "  built in $(seconds_since "$t0") s"
    cmake --install "$work/build" >"$work/install.log" 2>&1 || die "Qt install failed"
    # The licences travel with the programs that use this Qt.
    mkdir -p "$prefix/licenses"
    cp "$work/src/LICENSES/LGPL-3.0-only.txt" "$work/src/LICENSES/GPL-3.0-only.txt" "$prefix/licenses/"
    cp "$work/src/debian/copyright" "$prefix/licenses/qt6-base-copyright.txt"
    printf 'qt6-base %s\ntoolchain %s\nbuilt %s in %s s on %s jobs\n' "$(qt_version)" \
        "$($triple-g++-posix -dumpfullversion)" "$(date -u +%FT%TZ)" "$(seconds_since "$start")" \
        "$jobs" >"$prefix/.complete"
    log "Qt for MinGW: $(du -sh "$prefix" | cut -f1) in $prefix, $(seconds_since "$start") s in all"
    rm -rf "$work"
}

# The workbook libraries Debian has no MinGW build of, from Debian's source
# packages of the versions the host builds against; static, so the programs
# carry them inside and need no more DLLs. zlib is Debian's own MinGW build.
LIBS_PACKAGES=(expat:libexpat1-dev libzip:libzip-dev libxlsxwriter:libxlsxwriter-dev)
LIBS_CONFIGURE_OPTIONS=(
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF
    -DZLIB_INCLUDE_DIR=/usr/$triple/include -DZLIB_LIBRARY=/usr/$triple/lib/libz.a
    # expat: the library alone, without document types (the reader refuses
    # them anyway; Debian's patches also test XML_DTD as autotools defines it).
    -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF
    -DEXPAT_BUILD_DOCS=OFF -DEXPAT_SHARED_LIBS=OFF -DEXPAT_DTD=OFF
    # libzip: deflate only, nothing to decrypt (encrypted workbooks are refused).
    -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_COMMONCRYPTO=OFF
    -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF -DENABLE_WINDOWS_CRYPTO=OFF
    -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
    # libxlsxwriter: its own minizip (which opens Windows file names in
    # UTF-16), doubles written the same in every locale.
    -DUSE_SYSTEM_MINIZIP=OFF -DUSE_DTOA_LIBRARY=ON -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF
)

libs_key() {
    local versions=() entry gcc_pkg hash
    for entry in "${LIBS_PACKAGES[@]}"; do
        versions+=("${entry%%:*}-$(dpkg-query -W -f='${source:Version}' "${entry#*:}")")
    done
    gcc_pkg=$(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix)
    hash=$({ printf '%s\n' "${versions[@]}" "$gcc_pkg" "${LIBS_CONFIGURE_OPTIONS[@]}" \
        "$(dpkg-query -W -f='${Version}' libz-mingw-w64-dev)"
        cat "$toolchain"; declare -f stage_libs; } | sha256sum | cut -c1-12)
    echo "workbook-libs-mingw-gcc$($triple-g++-posix -dumpversion)-$hash"
}

stage_libs() {
    local key prefix work start entry package dev version src
    key=$(libs_key)
    prefix=$cache/$key
    mkdir -p "$cache"
    exec 8>"$cache/$key.lock"
    flock 8
    if [ -f "$prefix/.complete" ]; then
        log "Workbook libraries for MinGW: cached in $prefix"
        return 0
    fi
    # A folder without the marker is a build that was cut short.
    rm -rf "$prefix"
    work=$cache/work/$key
    rm -rf "$work"
    mkdir -p "$work" "$prefix/licenses"
    start=$(date +%s)
    for entry in "${LIBS_PACKAGES[@]}"; do
        package=${entry%%:*}
        dev=${entry#*:}
        version=$(dpkg-query -W -f='${source:Version}' "$dev")
        fetch_source "$package" "$version" "$work/$package"
        src=$work/$package
        [ -f "$src/CMakeLists.txt" ] || src=$src/$package # expat keeps its library in expat/
        log "Building $package $(cat "$work/$package.version") for MinGW"
        cmake -S "$src" -B "$work/$package-build" -G Ninja -Wno-dev \
            -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" \
            -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
            "${LIBS_CONFIGURE_OPTIONS[@]}" >"$work/$package.log" 2>&1 &&
            cmake --build "$work/$package-build" -j "$jobs" >>"$work/$package.log" 2>&1 &&
            cmake --install "$work/$package-build" >>"$work/$package.log" 2>&1 ||
            { tail -40 "$work/$package.log"; die "$package failed (log: $work/$package.log)"; }
        # Debian's account of every file's copyright and licence travels with it.
        cp "$work/$package/debian/copyright" "$prefix/licenses/$package-copyright.txt"
        printf '%s %s\n' "$package" "$(cat "$work/$package.version")" >>"$work/record"
    done
    cp /usr/share/doc/libz-mingw-w64-dev/copyright "$prefix/licenses/zlib-copyright.txt"
    { cat "$work/record"
        printf 'zlib (libz-mingw-w64-dev) %s\ntoolchain %s\nbuilt %s in %s s on %s jobs\n' \
            "$(dpkg-query -W -f='${Version}' libz-mingw-w64-dev)" \
            "$($triple-g++-posix -dumpfullversion)" "$(date -u +%FT%TZ)" \
            "$(seconds_since "$start")" "$jobs"; } >"$prefix/.complete"
    log "Workbook libraries for MinGW: $(du -sh "$prefix" | cut -f1) in $prefix, $(seconds_since "$start") s"
    rm -rf "$work"
}

libs_prefix() {
    local prefix
    prefix=$cache/$(libs_key)
    [ -f "$prefix/.complete" ] || die "no finished workbook libraries in $prefix: run the libs stage first"
    echo "$prefix"
}

qt_prefix() {
    local prefix
    prefix=$cache/$(qt_key)
    [ -f "$prefix/.complete" ] || die "no finished Qt for MinGW in $prefix: run the qt stage first"
    echo "$prefix"
}

# GoogleTest for MinGW from Debian's copy of its source: seconds to build.
gtest_prefix() {
    local version prefix
    version=$(dpkg-query -W -f='${Version}' googletest)
    prefix=$cache/googletest-$version-$({ cat "$toolchain"; dpkg-query -W -f='${Version}' \
        g++-mingw-w64-x86-64-posix; } | sha256sum | cut -c1-12)
    exec 7>"$prefix.lock"
    flock 7
    if [ ! -f "$prefix/.complete" ]; then
        rm -rf "$prefix" "$prefix.build"
        cmake -S /usr/src/googletest -B "$prefix.build" -G Ninja -Wno-dev \
            -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=OFF \
            >"$cache/googletest.log" 2>&1 &&
            cmake --build "$prefix.build" -j "$jobs" >>"$cache/googletest.log" 2>&1 &&
            cmake --install "$prefix.build" >>"$cache/googletest.log" 2>&1 ||
            { tail -30 "$cache/googletest.log" >&2; die "GoogleTest build failed"; }
        rm -rf "$prefix.build"
        echo "googletest $version" >"$prefix/.complete"
    fi
    exec 7>&-
    echo "$prefix"
}

# The emulator CMake runs Windows programs through at build time.
emulator() {
    echo "$root/tests/support/wine-run.sh;--prefix;$out/wine;--dll-dir;$1/bin"
}

stage_build() {
    local qt gtest libs t0
    qt=$(qt_prefix)
    gtest=$(gtest_prefix)
    libs=$(libs_prefix)
    t0=$(date +%s)
    log "Cross-building Tallivo on $jobs jobs"
    mkdir -p "$out"
    cmake -S "$root" -B "$out" -G Ninja -Wno-dev \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_PREFIX_PATH="$qt;$gtest;$libs" -DCMAKE_FIND_ROOT_PATH="$qt;$gtest;$libs" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DCMAKE_CROSSCOMPILING_EMULATOR="$(emulator "$qt")" \
        ${TALLIVO_HOMEPAGE:+-DTALLIVO_HOMEPAGE="$TALLIVO_HOMEPAGE"} \
        -DTALLIVO_BUILD_BENCH=OFF >"$out/configure.log" 2>&1 ||
        { cat "$out/configure.log"; die "configure failed"; }
    # The build runs Windows programs (the image tool, the test listings):
    # one Wine server for all of them, stopped when the build ends.
    "$root/tests/support/wine-run.sh" --prefix "$out/wine" --start
    local status=0
    cmake --build "$out" -j "$jobs" || status=$?
    "$root/tests/support/wine-run.sh" --prefix "$out/wine" --stop
    [ "$status" -eq 0 ] || die "the cross build failed"
    log "  built in $(seconds_since "$t0") s"
}

stage_test() {
    local t0
    t0=$(date +%s)
    log "Testing under Wine"
    "$root/scripts/wine-test.sh" "$out"
    log "  tested in $(seconds_since "$t0") s"
}

project_version() {
    sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/CMakeCache.txt"
}

# The address the About box and the packages name, as the build was set.
project_homepage() {
    sed -n 's/^TALLIVO_HOMEPAGE:STRING=//p' "$out/CMakeCache.txt"
}

# The package for Windows Installer: the portable copy's files, listed by
# wixl-heat, in the product of packaging/windows/tallivo.wxs. wixl takes the
# sources' paths relative to where it runs.
make_msi() {
    local dir=$1 version=$2 homepage=$3 msi=$4 work
    work=$(dirname "$dir")
    cp "$root/packaging/windows/tallivo.wxs" "$root/packaging/windows/tallivo.ico" "$work/"
    (cd "$work" && find "$(basename "$dir")" -type f | sort |
        wixl-heat --directory-ref INSTALLDIR --component-group Files --var var.SourceDir \
            -p "$(basename "$dir")/" --win64 >files.wxs &&
        wixl -a x64 -D Win64=yes -D Version="$version" -D SourceDir="$(basename "$dir")" \
            -D Icon=tallivo.ico -D Homepage="$homepage" tallivo.wxs files.wxs -o "$msi") ||
        die "wixl failed"
}

# The DLLs a program or library imports that are ours to ship: those found in
# Qt's folder or the MinGW runtime. The rest are Windows' own.
shipped_imports() {
    local file=$1 qt=$2 name dir
    "$triple-objdump" -p "$file" | sed -n 's/^\s*DLL Name: //p' | while read -r name; do
        for dir in "$qt/bin" /usr/lib/gcc/$triple/*-posix /usr/$triple/lib; do
            if [ -f "$dir/$name" ]; then
                echo "$dir/$name"
                break
            fi
        done
    done
}

# The portable copy: the two programs (and the command's PDF module), the
# plugins they load, and exactly the DLLs all of these import, found by
# walking the imports.
make_portable_copy() {
    local dir=$1 qt=$2 version=$3 file
    rm -rf "$dir"
    mkdir -p "$dir/plugins/platforms" "$dir/plugins/styles" "$dir/translations" "$dir/licenses"
    for file in tallivo.exe tallivo-cli.exe; do
        local built
        built=$(find "$out" -maxdepth 3 -name "$file" -not -path "$out/wine*" -not -path "$out/package/*" | head -1)
        [ -n "$built" ] || die "$file was not built"
        cp "$built" "$dir/"
    done
    cp "$qt/plugins/platforms/qwindows.dll" "$dir/plugins/platforms/"
    cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$dir/plugins/styles/"
    local queue=("$dir/tallivo.exe" "$dir/tallivo-cli.exe" "$dir/plugins/platforms/qwindows.dll"
        "$dir/plugins/styles/qwindowsvistastyle.dll")
    # The command's PDF writer, a module it loads from beside itself.
    local module
    module=$(find "$out" -maxdepth 3 -name tallivo-pdf.dll -not -path "$out/package/*" | head -1)
    if [ -n "$module" ]; then
        cp "$module" "$dir/"
        queue+=("$dir/tallivo-pdf.dll")
    fi
    while [ ${#queue[@]} -gt 0 ]; do
        file=${queue[0]}
        queue=("${queue[@]:1}")
        local dll
        while read -r dll; do
            [ -n "$dll" ] && [ ! -f "$dir/${dll##*/}" ] || continue
            cp "$dll" "$dir/"
            queue+=("$dir/${dll##*/}")
        done < <(shipped_imports "$file" "$qt")
    done
    find "$dir" -name '*.exe' -o -name '*.dll' | xargs "$triple-strip" --strip-unneeded
    cp "$root/packaging/windows/qt.conf" "$dir/"
    cp /usr/share/qt6/translations/qtbase_ja.qm "$dir/translations/"
    # Notepad on older Windows wants CRLF, and a BOM to take the text as UTF-8.
    { printf '\xef\xbb\xbf'
        sed -e "s/@VERSION@/$version/g" -e "s/@QT_VERSION@/$(qt_version)/g" \
            "$root/packaging/windows/README-ja.txt"; } | sed 's/$/\r/' >"$dir/README.txt"
    sed 's/$/\r/' "$root/LICENSE" >"$dir/LICENSE.txt"
    cp "$qt/licenses/"* "$dir/licenses/"
    cp "$(libs_prefix)/licenses/"* "$dir/licenses/"
    cp /usr/share/doc/mingw-w64-x86-64-dev/copyright "$dir/licenses/mingw-w64-copyright.txt"
}

# NSIS lists of the portable copy's files: what to install, what to remove.
write_installer_lists() {
    local dir=$1 files=$2 unfiles=$3 path folder
    : >"$files"
    : >"$unfiles"
    while read -r path; do
        folder=$(dirname "$path")
        if [ "$folder" != . ]; then
            printf 'SetOutPath "$INSTDIR\\%s"\n' "${folder//\//\\}" >>"$files"
        else
            printf 'SetOutPath "$INSTDIR"\n' >>"$files"
        fi
        printf 'File "%s"\n' "$dir/$path" >>"$files"
        printf 'Delete "$INSTDIR\\%s"\n' "${path//\//\\}" >>"$unfiles"
    done < <(cd "$dir" && find . -type f | sed 's|^\./||' | sort)
    # Deepest folders first, each removed only if empty.
    (cd "$dir" && find . -mindepth 1 -type d | sed 's|^\./||' | sort -r) | while read -r path; do
        printf 'RMDir "$INSTDIR\\%s"\n' "${path//\//\\}" >>"$unfiles"
    done
}

stage_package() {
    local qt version t0 package zip installer msi homepage
    qt=$(qt_prefix)
    version=$(project_version)
    [ -n "$version" ] || die "no build in $out: run the build stage first"
    t0=$(date +%s)
    package=$out/package
    zip=$package/Tallivo-$version-windows-x64.zip
    installer=$package/Tallivo-$version-setup.exe
    msi=$package/Tallivo-$version.msi
    homepage=$(project_homepage)
    log "Packaging Tallivo $version"
    # The placeholder is no address of the project's: never shipped unnoticed.
    if [ "$homepage" = "$(sed -n 's/^TALLIVO_PLACEHOLDER_HOMEPAGE:INTERNAL=//p' "$out/CMakeCache.txt")" ]; then
        printf 'windows-build: warning: the About box and the packages link to the placeholder %s;\n' \
            "$homepage" >&2
        printf 'windows-build: warning: set TALLIVO_HOMEPAGE to the project'"'"'s address and build again\n' >&2
    fi
    make_portable_copy "$package/Tallivo" "$qt" "$version"
    rm -f "$zip"
    (cd "$package" && zip -q -X -9 -r "$zip" Tallivo)
    write_installer_lists "$package/Tallivo" "$package/install.nsh" "$package/uninstall.nsh"
    makensis -V2 -DVERSION="$version" -DHOMEPAGE="$homepage" -DFILES="$package/install.nsh" \
        -DUNFILES="$package/uninstall.nsh" -DOUTFILE="$installer" \
        "$root/packaging/windows/tallivo.nsi" || die "makensis failed"
    log "  $(du -k "$zip" | cut -f1) KiB ${zip##*/}, $(unzip -Z1 "$zip" | grep -vc '/$') files"
    make_msi "$package/Tallivo" "$version" "$homepage" "$msi"
    log "  $(du -k "$installer" | cut -f1) KiB ${installer##*/}"
    log "  $(du -k "$msi" | cut -f1) KiB ${msi##*/}"
    "$root/tests/packaging/windows_packages_test.sh" "$zip" "$installer" "$version" "$msi"
    log "  packaged and checked in $(seconds_since "$t0") s"
}

stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=(qt libs build test package)

ensure_packages "${BUILD_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}"
for stage in "${stages[@]}"; do
    case $stage in
        # A cache's lock keeps two builds of it apart; it is let go once the
        # cache is whole, so that no Wine process a later stage starts (they
        # outlive the script) inherits it and holds up the next run.
        qt) stage_qt; exec 9>&- ;;
        libs) stage_libs; exec 8>&- ;;
        build) stage_build ;;
        test) stage_test ;;
        package) stage_package ;;
        *) die "unknown stage '$stage'" ;;
    esac
done
