#!/usr/bin/env bash
# Builds the parts of Qt the window uses (Core, Gui, Widgets, the windows platform plugin, the
# vista style and the offscreen plugin for the tests) for Windows, with mingw, from Debian's own
# qt6-base source, into a cache folder. Qt for Windows is not packaged; its source is.
# The build is reused while the stamp in the installed Qt names the same version and options.
#
#   scripts/windows-qt.sh [--cache DIR] [-j JOBS]
#
# Prints the installed Qt's folder on stdout, and everything else on stderr. Needs apt-get
# source (a deb-src line is added for bookworm main when none exists), the native Qt's tools
# (qt6-base-dev-tools, whose version the source must match) and the packages of
# scripts/install-deps.sh windows.
set -euo pipefail

cache=${XDG_CACHE_HOME:-$HOME/.cache}/pixelune/qt6-windows
jobs=$(nproc)
while [ $# -gt 0 ]; do
  case $1 in
    --cache) cache=${2:?--cache attend un dossier}; shift 2 ;;
    -j) jobs=${2:?-j attend un nombre}; shift 2 ;;
    *) echo "windows-qt.sh : option inconnue « $1 » (attendu : --cache DOSSIER, -j N)" >&2; exit 2 ;;
  esac
done
# Only the folder goes to stdout, for the scripts that ask for it.
exec 3>&1 1>&2
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)
start=$SECONDS
trap 'echo "=== Qt pour Windows : $((SECONDS - start)) s ==="' EXIT

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

# The host tools (moc, rcc, uic) come from the native Qt: the source must be the same version.
host_version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools 2>/dev/null) || {
  echo "windows-qt.sh : qt6-base-dev-tools manque (scripts/install-deps.sh windows)" >&2
  exit 1
}
qt_version=${host_version%%+*}
qt_version=${qt_version%%-*}
prefix=$cache/qt-$qt_version-mingw
mingw=x86_64-w64-mingw32

# What the installed Qt is made of; a change here rebuilds it.
qt_options=(
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=ON
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DQT_BUILD_TOOLS_WHEN_CROSSCOMPILING=OFF
  -DFEATURE_system_zlib=ON -DFEATURE_zstd=OFF -DFEATURE_tabletevent=OFF
  -DFEATURE_opengl=OFF -DFEATURE_dbus=OFF -DFEATURE_sql=OFF -DFEATURE_network=OFF
  -DFEATURE_testlib=OFF -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF
  -DFEATURE_vulkan=OFF -DFEATURE_icu=OFF
  -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF
  -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF -DFEATURE_jpeg=OFF
  -DFEATURE_freetype=ON -DFEATURE_fontconfig=OFF
)
# Qt 6.4.2 keeps "dynamicgl" on without OpenGL, and its Windows plugin then asks the OpenGL
# classes it no longer has whether GL is software: without OpenGL it is not.
patch_gl() {
  perl -0pi -e 's/(isSoftwareGl\(\)\n\{\n#if QT_CONFIG\(dynamicgl\))\n/$1 && QT_CONFIG(opengl)\n/' \
    "$1/src/plugins/platforms/windows/qwindowswindow.cpp"
  grep -q 'QT_CONFIG(dynamicgl) && QT_CONFIG(opengl)' "$1/src/plugins/platforms/windows/qwindowswindow.cpp"
}
stamp_text="qt6-base $host_version ${qt_options[*]} patched: software-gl test without opengl"
stamp=$prefix/pixelune-stamp.txt
# Qt's DLLs take the compiler's runtime and zlib as DLLs: beside them, so that a program
# linked against this Qt runs with its bin\ alone on the path.
copy_runtime() {
  local name path
  for name in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll zlib1.dll; do
    path=$($mingw-g++-posix -print-file-name="$name")
    [ -f "$path" ] || path=/usr/$mingw/lib/$name
    [ -f "$path" ] || path=/usr/$mingw/bin/$name
    [ -f "$path" ] || { echo "windows-qt.sh : $name introuvable" >&2; exit 1; }
    cp "$path" "$prefix/bin/"
  done
}
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$stamp_text" ]; then
  copy_runtime
  echo "Qt $qt_version pour Windows déjà construit dans $prefix"
  echo "$prefix" >&3
  exit 0
fi

# The source: apt-get source needs a deb-src line; one of our own for bookworm main, and
# only when the machine has none, so a user's own source lists are left as they are.
has_deb_src() {
  grep -rqsE '^[[:space:]]*deb-src[[:space:]]' /etc/apt/sources.list /etc/apt/sources.list.d/ ||
    grep -rqsiE '^Types:.*deb-src' /etc/apt/sources.list.d/
}
src_root=$cache/src
src=$src_root/qt6-base-$qt_version
if [ ! -f "$src/CMakeLists.txt" ]; then
  if ! has_deb_src; then
    # apt refuses two entries of one archive with different keys: take the key the machine's
    # own entry for it names, if any.
    key=$(grep -rhsiE '^Signed-By:[[:space:]]*/' /etc/apt/sources.list.d/*.sources | head -n 1 | awk '{print $2}')
    [ -n "$key" ] || key=$(grep -rhsoE 'deb[[:space:]]+\[[^]]*signed-by=[^] ]+[^]]*\][[:space:]]+https?://deb\.debian\.org' \
      /etc/apt/sources.list /etc/apt/sources.list.d/ | grep -oE 'signed-by=[^] ]+' | head -n 1 | cut -d= -f2)
    list=/etc/apt/sources.list.d/pixelune-deb-src.list
    echo "Ajout de $list (deb-src bookworm main)"
    echo "deb-src ${key:+[signed-by=$key] }http://deb.debian.org/debian bookworm main" |
      "${sudo_cmd[@]}" tee "$list" >/dev/null
    # A line apt cannot read would break every later apt-get: it goes if the update fails.
    if ! "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 update -q; then
      "${sudo_cmd[@]}" rm -f "$list"
      echo "windows-qt.sh : apt-get update a échoué avec la ligne deb-src ; $list retiré" >&2
      exit 1
    fi
  fi
  rm -rf "$src_root"
  mkdir -p "$src_root"
  # Unpacked (and its Debian patches applied) by dpkg-source, into a folder named by version.
  (cd "$src_root" && apt-get source -q "qt6-base=$host_version")
  unpacked=$(find "$src_root" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)
  [ -n "$unpacked" ] || { echo "windows-qt.sh : la source de qt6-base n'a pas été dépaquetée" >&2; exit 1; }
  [ "$unpacked" = "$src" ] || mv "$unpacked" "$src"
fi
patch_gl "$src"

# The cross compiler is given on the command line rather than by the project's toolchain
# file: Qt's DLLs keep the mingw runtime as DLLs, which the package ships beside them.
build=$cache/build
# A build stopped half-way with the same options goes on where it was.
rm -rf "$prefix"
if [ "$(cat "$build/pixelune-options.txt" 2>/dev/null)" != "$stamp_text" ]; then
  rm -rf "$build"
  mkdir -p "$build"
  printf '%s\n' "$stamp_text" >"$build/pixelune-options.txt"
fi
echo "=== configuration de Qt $qt_version pour Windows ($build) ==="
cmake -S "$src" -B "$build" -G Ninja \
  -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_SYSTEM_PROCESSOR=AMD64 \
  -DCMAKE_C_COMPILER=$mingw-gcc-posix -DCMAKE_CXX_COMPILER=$mingw-g++-posix \
  -DCMAKE_RC_COMPILER=$mingw-windres \
  -DCMAKE_FIND_ROOT_PATH=/usr/$mingw \
  -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY \
  -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=BOTH \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DQT_QMAKE_TARGET_MKSPEC=win32-g++ \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  "${qt_options[@]}"
echo "=== construction de Qt (-j $jobs) ==="
cmake --build "$build" -j "$jobs"
cmake --install "$build"
copy_runtime

# The French translation is the same on every system: Debian's .qm file, not a rebuild.
mkdir -p "$prefix/translations"
for qm in /usr/share/qt6/translations/qtbase_fr.qm /usr/share/qt6/translations/qt_fr.qm; do
  [ -f "$qm" ] && cp "$qm" "$prefix/translations/"
done
[ -f "$prefix/translations/qtbase_fr.qm" ] || {
  echo "windows-qt.sh : qtbase_fr.qm manque (paquet qt6-translations-l10n)" >&2
  exit 1
}
printf '%s\n' "$stamp_text" >"$stamp"
echo "$prefix" >&3
