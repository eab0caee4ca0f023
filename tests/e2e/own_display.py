#!/usr/bin/env python3
"""Runs a Windows end-to-end test program on virtual displays and in a Wine prefix of its own.

For each --screen WIDTHxHEIGHT:DPIS it starts an X server (Xvfb) of that size on a display
number the server picks itself, starts the prefix's Wine server (made at the first run by
scripts/wine-prefix and kept for the next), and runs the program with VELMOT_TEST_DPIS=DPIS in
its environment; then it stops the Wine server and the X server again. The program sets the prefix's display scale itself for
each DPI before it starts velmot.exe. Nothing is shared with the other tests: they may run at
the same time on their own display and prefix. Exit status: the first failing run's, else 0.
"""
import argparse
import os
import shutil
import subprocess
import sys

WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver64"


def start_x_server(width, height):
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        number = f.readline().strip()
    if not number:
        server.kill()
        raise RuntimeError("Xvfb did not start")
    return server, ":" + number


def run_on_screen(args, width, height, dpis):
    x_server, display = start_x_server(width, height)
    env = dict(os.environ, DISPLAY=display, WINEPREFIX=args.prefix, WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d", WINELOADER=WINE, VELMOT_TEST_DPIS=dpis)
    quiet = {"stdin": subprocess.DEVNULL, "stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL, "env": env}
    try:
        # Made (or checked) by scripts/wine-prefix while no server of it runs, then one persistent
        # server for the program, booted away from its output (see scripts/test).
        subprocess.run([WINESERVER, "-k"], **quiet)
        subprocess.run([WINESERVER, "-w"], **quiet)
        wine_prefix = os.path.join(os.path.dirname(os.path.abspath(args.wine_exec)), "wine-prefix")
        subprocess.run([wine_prefix, args.prefix, "--quiet-audio"], env=env, stdin=subprocess.DEVNULL, check=True)
        subprocess.run([WINESERVER, "-p"], check=True, **quiet)
        subprocess.run([WINE, "wineboot"], **quiet)
        print(f"own_display.py: {width}x{height} on {display}, DPI {dpis}", flush=True)
        return subprocess.run([args.wine_exec, args.program] + args.program_args, env=env).returncode
    finally:
        subprocess.run([WINESERVER, "-k"], **quiet)
        x_server.terminate()
        x_server.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--wine-exec", required=True)
    parser.add_argument("--screen", action="append", required=True, help="WIDTHxHEIGHT:DPI,DPI,...")
    parser.add_argument("program")
    parser.add_argument("program_args", nargs="*")
    args = parser.parse_args()
    if not shutil.which("Xvfb"):
        print("own_display.py: Xvfb is missing", file=sys.stderr)
        return 1
    status = 0
    for screen in args.screen:
        size, dpis = screen.split(":")
        width, height = (int(n) for n in size.split("x"))
        code = run_on_screen(args, width, height, dpis)
        if code != 0 and status == 0:
            status = code
    return status


if __name__ == "__main__":
    sys.exit(main())
