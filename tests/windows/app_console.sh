#!/usr/bin/env bash
# pixelune.exe, a windowed program, typed in a console: its help, its version and a mistake
# must show in that console, and output the caller redirected must stay where it was sent.
# The console is wine's own on a pseudo-terminal, with cmd.exe as the shell that starts the
# program, as on Windows. Wine hands a windowed program its shell's handles, which Windows does
# not; the program's own way to the console without them is Windows' alone.
#
#   app_console.sh WINE_RUN PREFIX PIXELUNE_EXE   (its absolute path)
set -euo pipefail
wine_run=$1 prefix=$2
exe="Z:${3//\//\\}"  # as cmd.exe names it: wine's Z: is the root
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Runs its arguments on a pseudo-terminal for at most 60 s: what the terminal showed, without
# the console's cursor sequences, in $tmp/screen; the exit status is the command's.
on_terminal() {
  python3 - "$tmp/screen" "$@" <<'PY'
import os, pty, re, select, sys, time
pid, fd = pty.fork()
if pid == 0:
    os.execvp(sys.argv[2], sys.argv[2:])
shown, status, end = b"", None, time.monotonic() + 60
while status is None and time.monotonic() < end:
    if select.select([fd], [], [], 0.2)[0]:
        try:
            shown += os.read(fd, 4096)
            continue
        except OSError:
            pass
    done, st = os.waitpid(pid, os.WNOHANG)
    if done:
        status = os.waitstatus_to_exitcode(st)
if status is None:
    os.kill(pid, 9)
    os.waitpid(pid, 0)
    status = 124
# The console moves its cursor and hides it around each character it draws.
shown = re.sub(rb"\x1b\[\?25[lh]|\x1b\[K", b"", shown).replace(b"\x1b[1C", b" ")
open(sys.argv[1], "wb").write(shown.replace(b"\r", b""))
sys.exit(status)
PY
}
fail() {
  echo "$1; the console showed:" >&2
  cat "$tmp/screen" >&2
  exit 1
}

status=0
on_terminal "$wine_run" "$prefix" cmd /c "$exe" --help || status=$?
[ "$status" -eq 0 ] || fail "--help ended with status $status"
grep -qF "Utilisation : pixelune [--help | --version]" "$tmp/screen" || fail "--help showed no usage"

status=0
on_terminal "$wine_run" "$prefix" cmd /c "$exe" --nimporte || status=$?
[ "$status" -eq 1 ] || fail "a mistake ended with status $status"
grep -qF "pixelune: option inconnue" "$tmp/screen" || fail "a mistake was not told"

# Redirected by the shell: the version goes to the file alone. A batch file, since wine
# quotes a command line in a way cmd.exe does not read.
tmp_w="Z:${tmp//\//\\}"
printf '@"%s" --version > "%s\\version.txt"\r\n' "$exe" "$tmp_w" >"$tmp/version.bat"
status=0
on_terminal "$wine_run" "$prefix" cmd /c "$tmp_w\\version.bat" || status=$?
[ "$status" -eq 0 ] || fail "--version to a file ended with status $status"
grep -q "^pixelune [0-9]" "$tmp/version.txt" || fail "the file has no version: $(cat "$tmp/version.txt")"
! grep -q "^pixelune [0-9]" "$tmp/screen" || fail "the redirected version showed in the console too"
echo "pixelune.exe: help and mistake shown in the console, redirected version in its file"
