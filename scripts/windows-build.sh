#!/usr/bin/env bash
# Builds every Pixelune program for Windows, the window included, against the Qt that
# scripts/windows-qt.sh builds (or finds in its cache), and packs them for a user:
#   build/windows-app/Pixelune/             the folder to unzip and run
#   build/windows-app/Pixelune-<v>-windows-x64.zip
#   build/windows-app/Pixelune-<v>-installation.exe   per-user installer (NSIS)
#
#   scripts/windows-build.sh [--test] [--cache DIR] [-j JOBS]
#
# --test also builds the window's tests and runs them under wine, in a wine prefix of the
# build folder's own. Not part of CI: Qt from scratch takes about half an hour on 2 cores.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
run_tests=
qt_args=()
jobs=4
while [ $# -gt 0 ]; do
  case $1 in
    --test) run_tests=1; shift ;;
    --cache) qt_args+=(--cache "${2:?--cache attend un dossier}"); shift 2 ;;
    -j) jobs=${2:?-j attend un nombre}; shift 2 ;;
    *) echo "windows-build.sh : option inconnue « $1 » (attendu : --test, --cache DOSSIER, -j N)" >&2; exit 2 ;;
  esac
done
start=$SECONDS
trap 'echo "=== windows-build : $((SECONDS - start)) s ==="' EXIT

for tool in x86_64-w64-mingw32-g++-posix makensis zip; do
  command -v "$tool" >/dev/null || {
    echo "windows-build.sh : $tool introuvable (scripts/install-deps.sh windows)" >&2
    exit 2
  }
done
toolchain=$root/cmake/mingw-w64.cmake
[ -f "$toolchain" ] || { echo "windows-build.sh : $toolchain manque" >&2; exit 2; }

qt=$(scripts/windows-qt.sh "${qt_args[@]}" -j "$jobs")
[ -f "$qt/lib/cmake/Qt6/Qt6Config.cmake" ] || { echo "windows-build.sh : Qt pour Windows introuvable ($qt)" >&2; exit 2; }

build=$root/build/windows-app
version=$(sed -n 's/^project(Pixelune VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

echo "=== Pixelune pour Windows ($build) ==="
# Qt's own toolchain file puts its folder among the places a cross find_package looks, and
# hands on to ours for the compiler.
# -O2 as the windows preset: GCC 12 sees overflows that are not there at -O3.
mkdir -p "$build/pixelune"
cmake -S "$root" -B "$build/pixelune" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DQT_CHAINLOAD_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DPIXELUNE_WERROR=ON -DPIXELUNE_BUILD_BENCH=OFF \
  -DPIXELUNE_BUILD_TESTS="$([ -n "$run_tests" ] && echo ON || echo OFF)" \
  >"$build/pixelune/configure.log" 2>&1 || { cat "$build/pixelune/configure.log" >&2; exit 2; }
cmake --build "$build/pixelune" -j "$jobs"

echo "=== le dossier à décompresser ==="
stage=$build/Pixelune
rm -rf "$stage"
mkdir -p "$stage/platforms" "$stage/styles" "$stage/imageformats" "$stage/translations"
find "$build/pixelune/app" "$build/pixelune/tools" -maxdepth 2 -name '*.exe' \
  ! -name 'pixelune-screenshots.exe' -exec cp {} "$stage/" \;
[ -f "$stage/pixelune.exe" ] || { echo "windows-build.sh : pixelune.exe n'a pas été construit" >&2; exit 2; }
cp "$qt"/bin/Qt6Core.dll "$qt"/bin/Qt6Gui.dll "$qt"/bin/Qt6Widgets.dll "$stage/"
cp "$qt/plugins/platforms/qwindows.dll" "$stage/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"
cp "$qt/plugins/imageformats/qico.dll" "$stage/imageformats/"
cp "$qt/translations/qtbase_fr.qm" "$stage/translations/"
# With the compiler's runtime and zlib, which windows-qt.sh keeps beside Qt's DLLs.
for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll zlib1.dll; do cp "$qt/bin/$dll" "$stage/"; done
# Half of these bytes are debugging symbols no user needs.
find "$stage" \( -name '*.exe' -o -name '*.dll' \) -exec x86_64-w64-mingw32-strip --strip-unneeded {} +
# Qt finds its plugins beside the program and its translations in translations\.
printf '[Paths]\r\nPrefix = .\r\nPlugins = .\r\nTranslations = translations\r\n' >"$stage/qt.conf"
# Texts for Notepad: Windows-1252 with CR LF, as every file the program writes.
to_windows_text() { iconv -f UTF-8 -t WINDOWS-1252//TRANSLIT "$1" | sed 's/$/\r/' >"$2"; }
to_windows_text README.md "$stage/LISEZMOI.txt"
to_windows_text packaging/copyright "$stage/copyright.txt"
cp packaging/_port.ini "$stage/"
# The example settings are already the program's own files: Windows-1252, CR LF.
mkdir -p "$stage/exemples"
cp docs/examples/* "$stage/exemples/"

echo "=== l'archive et l'installateur ==="
zip_file=$build/Pixelune-$version-windows-x64.zip
rm -f "$zip_file"
(cd "$build" && zip -qr -X "$zip_file" Pixelune)
# The installer's file lists, from the folder itself so that both always match it.
(
  cd "$stage"
  {
    find . -type d ! -name . | sort | while read -r d; do printf '  CreateDirectory "$INSTDIR\\%s"\n' "${d#./}"; done
    find . -type f | sort | while read -r f; do
      dir=$(dirname "${f#./}")
      [ "$dir" = . ] && dir= || dir=\\$dir
      printf '  SetOutPath "$INSTDIR%s"\n  File "%s"\n' "${dir//\//\\}" "$stage/${f#./}"
    done
    printf '  SetOutPath "$INSTDIR"\n'
  } >"$build/files.nsh"
  {
    find . -type f | sort | while read -r f; do printf '  Delete "$INSTDIR\\%s"\n' "$(echo "${f#./}" | tr / '\\')"; done
    find . -type d ! -name . | sort -r | while read -r d; do printf '  RMDir "$INSTDIR\\%s"\n' "$(echo "${d#./}" | tr / '\\')"; done
  } >"$build/unfiles.nsh"
)
installer=$build/Pixelune-$version-installation.exe
makensis -V2 -DVERSION="$version" -DOUTFILE="$installer" -DICON="$root/packaging/icons/pixelune.ico" \
  -DFILE_LIST="$build/files.nsh" -DUNFILE_LIST="$build/unfiles.nsh" \
  packaging/windows/pixelune.nsi
echo "$stage"
echo "$zip_file"
echo "$installer"

[ -n "$run_tests" ] || exit 0
echo "=== les tests de la fenêtre sous wine ==="
ctest --test-dir "$build/pixelune" -R '^(gui_tests|app_console)$' --output-on-failure

echo "=== l'installateur sous wine ==="
# Installed and uninstalled silently in the build's own wine prefix, as a user would.
prefix=$build/pixelune/wine
scripts/wine-run.sh --start "$prefix"
trap 'scripts/wine-run.sh --stop "$prefix"; echo "=== windows-build : $((SECONDS - start)) s ==="' EXIT
in_wine() { scripts/wine-run.sh "$prefix" "$@"; }
# The user's folders as wine names them (its notes on a missing 32-bit wine go nowhere).
folder_of() { in_wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }
programs="$(folder_of LOCALAPPDATA)\Programs\Pixelune"
menu="$(folder_of APPDATA)\Microsoft\Windows\Start Menu\Programs\Pixelune.lnk"
installed=$(WINEPREFIX=$prefix winepath -u "$programs" 2>/dev/null)
shortcut=$(WINEPREFIX=$prefix winepath -u "$menu" 2>/dev/null)
rm -rf "$installed"
in_wine "$installer" /S
uninstaller="Désinstaller Pixelune.exe"
diff -r -x "$uninstaller" "$stage" "$installed"
[ -f "$installed/$uninstaller" ] && [ -f "$shortcut" ]
[ "$(in_wine "$installed/pixelune.exe" --version | tr -d '\r')" = "pixelune $version" ]
# Settings kept beside the program are the user's: they and their folder stay.
printf 'réglages\r\n' >"$installed/param.ini"
# _?= runs the uninstaller in place and waits for it (it then cannot remove itself).
in_wine "$installed/$uninstaller" /S "_?=$programs"
left=$(cd "$installed" && find . -type f | sort | tr '\n' ' ')
[ "$left" = "./$uninstaller ./param.ini " ] || { echo "windows-build.sh : la désinstallation a laissé : $left" >&2; exit 1; }
[ ! -e "$shortcut" ]
echo "=== Windows : tout est passé ==="
