#!/usr/bin/python3
"""Starts Orca as /usr/bin/orca does, with these changes for a test that listens to it:

- its debug file is line-buffered, so each SPEECH OUTPUT line is on disk as soon as Orca says it
  (Orca opens it block-buffered, and a test would hear everything late);
- the debug file holds what Orca says and does (level INFO), not every event it sees, which would
  slow it on a loaded machine;
- another Orca of the same user (a desktop's own, or a test run beside this one) does not keep
  this one from starting: each runs on a session bus of its own;
- a text selection Orca reads from a text field that has just been destroyed is taken as none.
  Such a field answers with garbage offsets (seen: -1427461552 to 32566), and Orca 43 makes a set
  of every offset between the old and the new selection: it grows to all of the machine's memory
  and says nothing more. A window that closes right after its field was filled in (as the login
  window does when Return logs in) sets it off whenever Orca lags behind the events.

Usage: orca_launcher.py ORCA_OPTIONS... --debug-file FILE
"""

import builtins
import sys

ORCA = "/usr/bin/orca"
# Far longer than any text of the game; beyond it a selection's offsets are garbage.
LONGEST_SELECTION = 1000000


def open_debug_file_line_buffered(debug_path):
    real_open = builtins.open

    def patched_open(file, mode="r", *args, **kwargs):
        if file == debug_path and "w" in mode:
            builtins.open = real_open
            # /usr/bin/orca raises the debug level just before it opens the file.
            from orca import debug
            debug.debugLevel = debug.LEVEL_INFO
            return real_open(file, mode, buffering=1, encoding="utf-8", errors="replace")
        return real_open(file, mode, *args, **kwargs)

    builtins.open = patched_open


def ignore_garbage_selections():
    import gi
    gi.require_version("Gdk", "3.0")
    gi.require_version("Gtk", "3.0")
    from orca import debug, script_utilities
    utilities = script_utilities.Utilities
    cached = utilities.getCachedTextSelection

    def sane_cached_selection(self, obj):
        start, end, string = cached(self, obj)
        if 0 <= start <= end <= start + LONGEST_SELECTION:
            return start, end, string
        debug.println(debug.LEVEL_INFO, f"LAUNCHER: ignoring the selection {start}-{end}", True)
        return 0, 0, ""

    utilities.getCachedTextSelection = sane_cached_selection


def main():
    open_debug_file_line_buffered(sys.argv[sys.argv.index("--debug-file") + 1])
    with open(ORCA, encoding="utf-8") as source:
        code = compile(source.read(), ORCA, "exec")
    scope = {"__name__": "orca_launcher", "__file__": ORCA}
    exec(code, scope)
    scope["otherOrcas"] = lambda: []
    ignore_garbage_selections()
    sys.argv[0] = ORCA
    return scope["main"]()


if __name__ == "__main__":
    sys.exit(main())
