#!/bin/sh
# Builds the Debian package, checks it with lintian, installs it, runs the installed
# programs, checks that an installed Pixelune keeps its settings in ~/.config/pixelune, and
# removes the package again. Needs root (dpkg -i): run it on a machine you can spare. It
# refuses to run where pixelune is installed (or its conffiles are left), since it purges the
# package in the end.
#   scripts/package-check.sh
set -eu
cd "$(dirname "$0")/.."
jobs="${JOBS:-2}"

say() { printf '== %s\n' "$*"; }
fail() { printf 'package-check: %s\n' "$*" >&2; exit 1; }

[ "$(id -u)" = 0 ] || fail "needs root for dpkg -i"
installed=$(dpkg-query -W -f='${db:Status-Abbrev}' pixelune 2>/dev/null || true)
case "$installed" in
  "" | un*) ;;
  *) fail "pixelune is already on this machine ($installed): the check ends by purging it, with /etc/pixelune; remove it first (apt-get purge pixelune) or run the check elsewhere" ;;
esac
wants=/etc/systemd/system/multi-user.target.wants/pixelune-headless.service

say "configure and build (Release, prefix /usr, Debian hardening flags)"
deb=$(JOBS="$jobs" scripts/build-package.sh)
say "$deb"
dpkg-deb --info "$deb" | sed -n '/Depends/p'
dpkg-deb -f "$deb" Depends | grep -q "qt6-translations-l10n" ||
  fail "the package does not depend on qt6-translations-l10n (Qt's French buttons)"

say "lintian"
lintian --fail-on error "$deb" || fail "lintian reports an error"

say "install"
cleanup() {
  # Purged in the end, so not even the conffile stays behind.
  dpkg -P pixelune >/dev/null 2>&1 || true
  rm -rf "${home:-}"
}
trap cleanup EXIT
dpkg -i "$deb" >/dev/null

say "the system unit is installed disabled"
[ ! -e "$wants" ] && [ ! -L "$wants" ] || fail "the install enabled pixelune-headless.service"

say "programs from /usr/bin"
/usr/bin/pixelune-headless --version
/usr/bin/pixelune --version
/usr/bin/pixelune-vlcd --version
/usr/bin/pixelune-sensors --version
/usr/bin/pixelune-mpris --version
for p in /usr/share/applications/org.pixelune.Pixelune.desktop \
         /usr/share/metainfo/org.pixelune.Pixelune.metainfo.xml \
         /usr/share/icons/hicolor/48x48/apps/pixelune.png \
         /usr/share/icons/hicolor/scalable/apps/pixelune.svg \
         /lib/systemd/system/pixelune-headless.service \
         /usr/lib/systemd/user/pixelune-headless.service \
         /usr/lib/systemd/user/pixelune-sensors.service \
         /usr/lib/systemd/user/pixelune-mpris.service \
         /usr/share/man/man1/pixelune-sensors.1.gz \
         /usr/share/man/man1/pixelune-mpris.1.gz \
         /usr/share/doc/pixelune/examples/param.ini \
         /usr/share/doc/pixelune/examples/param-hd44780.ini \
         /usr/share/doc/pixelune/examples/param-i2c.ini \
         /usr/share/doc/pixelune/examples/param-lcdd.ini \
         /usr/share/doc/pixelune/examples/lines.txt; do
  [ -f "$p" ] || fail "$p missing"
done
[ "$(od -An -c /etc/pixelune/_port.ini | tr -d ' \n')" = '888\r\n632\r\n956\r\n' ] ||
  fail "/etc/pixelune/_port.ini is not 888, 632, 956 with CR LF"
for p in pixelune-sensors pixelune-mpris pixelune-headless; do
  grep -qx "ExecStart=/usr/bin/$p" "/usr/lib/systemd/user/$p.service" ||
    fail "the user unit of $p does not start /usr/bin/$p"
done
grep -qx "ExecStart=/usr/bin/pixelune-headless" /lib/systemd/system/pixelune-headless.service ||
  fail "the system unit does not start /usr/bin/pixelune-headless"
appstreamcli validate --no-net /usr/share/metainfo/org.pixelune.Pixelune.metainfo.xml >/dev/null
desktop-file-validate /usr/share/applications/org.pixelune.Pixelune.desktop
if command -v systemd-analyze >/dev/null; then
  systemd-analyze verify /lib/systemd/system/pixelune-headless.service
fi

say "folder rule: an installed program uses ~/.config/pixelune"
home=$(mktemp -d /tmp/pixelune-home-XXXXXX)
set +e
err=$(env -u XDG_CONFIG_HOME HOME="$home" /usr/bin/pixelune-headless 2>&1 >/dev/null)
status=$?
set -e
[ "$status" = 2 ] || fail "without param.ini the exit status is $status, not 2"
case "$err" in
  *"$home/.config/pixelune/param.ini est introuvable"*) ;;
  *) fail "the message does not name $home/.config/pixelune/param.ini: $err" ;;
esac
[ "$(stat -c %a "$home/.config/pixelune")" = 700 ] || fail "~/.config/pixelune is not private"
[ ! -e /usr/bin/param.ini ] || fail "something was written beside /usr/bin"

conf="$home/.config/pixelune"
cp /usr/share/doc/pixelune/examples/param.ini /usr/share/doc/pixelune/examples/lines.txt "$conf/"
: >"$conf/capture.bin"
ln -s "$conf/capture.bin" "$conf/com1"
set +e
env -u XDG_CONFIG_HOME HOME="$home" timeout --preserve-status -s TERM 2 \
  /usr/bin/pixelune-headless 2>/dev/null
status=$?
set -e
[ "$status" = 0 ] || fail "the run stopped by SIGTERM ended with $status"
[ -s "$conf/capture.bin" ] || fail "nothing reached com1 in ~/.config/pixelune"
say "the display got $(wc -c <"$conf/capture.bin") bytes through ~/.config/pixelune/com1"

XDG_CONFIG_HOME="$home/xdg" /usr/bin/pixelune-headless 2>&1 | grep -q "$home/xdg/pixelune/param.ini" ||
  fail "XDG_CONFIG_HOME is not followed"

say "every program speaks French to a user who errs"
for p in pixelune pixelune-headless pixelune-vlcd pixelune-sensors pixelune-mpris; do
  set +e
  err=$(QT_QPA_PLATFORM=offscreen "/usr/bin/$p" --bogus 2>&1 >/dev/null)
  status=$?
  set -e
  [ "$status" = 1 ] || fail "$p --bogus ended with $status, not 1"
  case "$err" in
    "$p: option inconnue : « --bogus »"*) ;;
    *) fail "$p --bogus says: $err" ;;
  esac
done

say "remove, then purge: no unit link is left"
# As an administrator would have it: enabled by hand after the install.
mkdir -p "$(dirname "$wants")"
ln -sf /lib/systemd/system/pixelune-headless.service "$wants"
dpkg -r pixelune >/dev/null
[ ! -e /usr/bin/pixelune-headless ] || fail "pixelune-headless is still installed"
dpkg -P pixelune >/dev/null
[ ! -L "$wants" ] || fail "purge left $wants"
[ ! -e /etc/pixelune/_port.ini ] || fail "purge left /etc/pixelune/_port.ini"
say "package check passed"
