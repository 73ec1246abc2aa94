#!/usr/bin/python3
"""Plays the game by key with the Orca screen reader running and listens to what Orca says and
what speech-dispatcher speaks:

- each window the main window opens by P, U, A, W, F1 and B, and the login window's Continue screen,
  is announced by its title and its text;
- in "screen reader" speech mode, a sentence of the game never keeps Orca's answer to a key
  waiting, and Control silences the game's sentence inside a window too.

Orca speaks through a speech-dispatcher of the test's own, whose output modules speak nothing:
Orca's texts go to one that notes each at once, the game's to one that holds each purchase
sentence for a minute (as if speaking it) unless speech-dispatcher cancels it. Runs inside a
display and a session bus of its own (see run_orca_speech.sh), with walk.py's helpers.
"""

import argparse
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import Atspi

import walk
from walk import (LOGIN_TITLE, MAIN_TITLE, WINDOW_TIMEOUT, Findings, FocusTracker, Game,
                  WalkError, has_state, log, name_of, poll, press, wait_for)

HERE = os.path.dirname(os.path.abspath(__file__))
# Generous on a loaded machine: each wait returns as soon as what it waits for is there.
SPEECH_TIMEOUT = 20.0
START_TIMEOUT = 60.0
# The game's sentences that the game's output module holds; every other one ends at once, so
# that nothing the game says on its way to the shop is still being spoken there.
HELD_TEXT = "Purchased"
# How long a held sentence lasts unless cancelled: far beyond any wait of the test.
HELD_TENTHS = 600
# A legacy save found at the first start: it survives registration (it is moved into the new
# account's saved game) and puts the game's speech through the screen reader's service. The shop
# lists the save's upgrades only, so it names two, each affordable many times over.
LEGACY_SAVE = {
    "speech_output": "screen reader", "bubbles": 1000000000, "bubble_count": 1000000000,
    "upgrades": {"Auto Popper": {"cost": 50, "boost": 1, "owned": 0},
                 "Bubble Blaster": {"cost": 200, "boost": 3, "owned": 0}},
}

# Key, window title, and what the window must be announced with beside its title.
ANNOUNCED_WINDOWS = [
    ("P", "Pets", ["No pets yet"]),
    ("U", "Dungeon", ["You are outside the dungeon."]),
    ("A", "Palace", ["Palace Guards: 0"]),
    ("W", "Weapons", [re.compile(r"You have \d+ diamonds")]),
    ("F1", "Keyboard Help", []),
    ("B", "Your Backups", ["Backups of Your Game", re.compile(r"(?:keeps|kept|copies) .*of your game")]),
]
SHOP_TITLE = "Bubble Shop"

SPEECH_LINE = re.compile(r"SPEECH OUTPUT: '(.*?)'\s*(?:\{.*\}|voice=\S+)?\s*$")
WINDOW_ROLE_WORDS = ("dialog", "frame", "alert", "window")


class Failures:
    def __init__(self):
        self.items = []

    def add(self, text):
        log("FAIL: " + text)
        self.items.append(text)


def quoted(texts):
    return " | ".join(f"'{t}'" for t in texts) if texts else "nothing"


def contains(text, wanted):
    if isinstance(wanted, re.Pattern):
        return wanted.search(text) is not None
    return wanted in text


def shown(wanted):
    return wanted.pattern if isinstance(wanted, re.Pattern) else wanted


def announces_title(text, title):
    """Orca names a window by its title followed by its role ("Pets dialog"), or alone; a button
    whose label begins with the title ("Pets (P)") is not the window."""
    if not text.startswith(title):
        return False
    rest = text[len(title):]
    return (not rest.strip(" .") or rest[0] in ".,:!" or
            rest.split()[0].strip(".,") in WINDOW_ROLE_WORDS)


# --- speech-dispatcher of the test's own ---------------------------------------------

# Each module command gets the text as its one argument (sd_generic quotes it) and appends one
# line per event to the events file: "<kind> <pid> <time> <text>".
QUICK_SCRIPT = """#!/bin/sh
text=$(printf '%s' "$1" | tr '\\n\\r' '  ')
printf 'quick %s %s %s\\n' $$ "$(date +%s.%N)" "$text" >> "{events}"
"""
# A held sentence ends by itself after HELD_TENTHS tenths of a second, or when the test releases
# it (release-<pid>, or release for all at the end); speech-dispatcher cancels it by killing the
# command, which then notes no end.
HELD_SCRIPT = """#!/bin/sh
text=$(printf '%s' "$1" | tr '\\n\\r' '  ')
case "$text" in
    *"{held_text}"*) ;;
    *) printf 'game %s %s %s\\n' $$ "$(date +%s.%N)" "$text" >> "{events}"; exit 0 ;;
esac
printf 'held %s %s %s\\n' $$ "$(date +%s.%N)" "$text" >> "{events}"
n=0
while [ $n -lt {tenths} ] && [ ! -e "{folder}/release" ] && [ ! -e "{folder}/release-$$" ]; do
    sleep 0.1
    n=$((n + 1))
done
printf 'ended %s %s\\n' $$ "$(date +%s.%N)" >> "{events}"
"""
# Each text whole, never cut into sentences: a delimiter no text of the game holds.
MODULE_CONF = """GenericExecuteSynth "/bin/sh {script} \\'$DATA\\'"
GenericMaxChunkLength 100000
GenericDelimiters "~"
AddVoice "en" "male1" "male1"
AddVoice "en" "male2" "male2"
AddVoice "en" "female1" "female1"
AddVoice "en" "female2" "female2"
DefaultVoice "male1"
GenericLanguage "en" "en" "utf-8"
"""
# speech-dispatcher names a client "user:application:connection"; Orca's python client calls
# itself "unknown:Orca:default", the game "<user>:glimmerfen:speech".
SPEECHD_CONF = """LogLevel 4
LogDir "{log}"
AudioOutputMethod "alsa"
AudioALSADevice "null"
DefaultLanguage "en"
AddModule "quick" "sd_generic" "quick.conf"
AddModule "held" "sd_generic" "held.conf"
DefaultModule quick
BeginClient "*:Orca:*"
DefaultModule quick
EndClient
BeginClient "*:glimmerfen:*"
DefaultModule held
EndClient
"""


class Event:
    def __init__(self, line):
        kind, pid, when, *text = line.split(" ", 3)
        self.kind, self.pid, self.time = kind, int(pid), float(when)
        self.text = text[0] if text else ""


class SpeechDispatcher:
    def __init__(self, folder):
        self.folder = folder
        self.socket = os.path.join(folder, "sock")
        self.events_path = os.path.join(folder, "events.txt")
        config = os.path.join(folder, "config")
        logs = os.path.join(folder, "log")
        os.makedirs(os.path.join(config, "modules"))
        os.makedirs(logs)
        open(self.events_path, "w").close()
        scripts = {"quick": QUICK_SCRIPT, "held": HELD_SCRIPT}
        for name, script in scripts.items():
            path = os.path.join(folder, name + ".sh")
            with open(path, "w") as out:
                out.write(script.format(events=self.events_path, folder=folder,
                                        held_text=HELD_TEXT, tenths=HELD_TENTHS))
            with open(os.path.join(config, "modules", name + ".conf"), "w") as out:
                out.write(MODULE_CONF.format(script=path))
        with open(os.path.join(config, "speechd.conf"), "w") as out:
            out.write(SPEECHD_CONF.format(log=logs))
        # Its own home, so nothing of the user's own speech settings is read.
        env = private_environment(folder)
        self.output = open(os.path.join(folder, "output.txt"), "w")
        self.process = subprocess.Popen(
            ["speech-dispatcher", "--run-single", "--timeout", "0", "--config-dir", config,
             "--communication-method", "unix_socket", "--socket-path", self.socket,
             "--pid-file", os.path.join(folder, "speechd.pid"), "--log-dir", logs],
            env=env, stdout=self.output, stderr=subprocess.STDOUT, start_new_session=True)
        try:
            wait_for(self.answers, START_TIMEOUT, "speech-dispatcher to answer")
        except WalkError:
            self.stop()
            raise WalkError("speech-dispatcher did not start:\n" + self.diagnosis())

    def answers(self):
        if self.process.poll() is not None:
            raise WalkError(f"speech-dispatcher ended with code {self.process.returncode}")
        with socket.socket(socket.AF_UNIX) as probe:
            try:
                probe.connect(self.socket)
                return True
            except OSError:
                return False

    def address(self):
        return f"unix_socket:{self.socket}"

    def events(self):
        with open(self.events_path, errors="replace") as lines:
            return [Event(line.rstrip("\n")) for line in lines if line.endswith("\n")]

    def release(self, pid):
        open(os.path.join(self.folder, f"release-{pid}"), "w").close()

    def held_running(self, pid):
        """Whether the held command `pid` still runs (its /proc entry names the held script)."""
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
                return b"held.sh" in cmdline.read()
        except OSError:
            return False

    def diagnosis(self):
        text = ""
        for path in [os.path.join(self.folder, "output.txt")] + sorted(
                os.path.join(self.folder, "log", name)
                for name in os.listdir(os.path.join(self.folder, "log"))):
            with open(path, errors="replace") as lines:
                text += f"--- {os.path.basename(path)}\n" + "".join(lines.readlines()[-30:])
        return text

    def stop(self):
        open(os.path.join(self.folder, "release"), "w").close()
        stop_group(self.process)
        # A held command runs in a process group of its own, made by the output module.
        for pid in {e.pid for e in self.events() if e.kind == "held"}:
            if poll(lambda: not self.held_running(pid), 5.0) is None:
                try:
                    os.killpg(os.getpgid(pid), signal.SIGKILL)
                except OSError:
                    pass
        self.output.close()


def private_environment(folder, extra=None):
    env = dict(os.environ)
    for name in ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
        env.pop(name, None)
    home = os.path.join(folder, "home")
    os.makedirs(home, exist_ok=True)
    env["HOME"] = home
    env.update(extra or {})
    return env


def stop_group(process, grace=10.0):
    if process.poll() is None:
        try:
            os.killpg(process.pid, signal.SIGTERM)
            process.wait(grace)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
        except ProcessLookupError:
            process.wait()
    # What the leader started and left behind in its group.
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except OSError:
        pass


# --- Orca -------------------------------------------------------------------------------------

ORCA_SETTINGS = {
    "general": {
        # Keys are not echoed: Orca would speak each key the test presses, and its speech of
        # Control would silence the game in place of the game's own handling of the key.
        "enableKeyEcho": False,
        "enableBraille": False,
        "enableSound": False,
        "enableTutorialMessages": False,
        "speechServerFactory": "speechdispatcherfactory",
        "startingProfile": ["Default", "default"],
        "activeProfile": ["Default", "default"],
        "firstStart": False,
    },
    "pronunciations": {},
    "keybindings": {},
    "profiles": {"default": {"profile": ["Default", "default"]}},
}


def utterance(line):
    """The text of a debug line "12:00:00.000000 - SPEECH OUTPUT: 'Pets dialog.'{...}"."""
    match = SPEECH_LINE.search(line)
    return match.group(1) if match else line.split("SPEECH OUTPUT:", 1)[1].strip()


class Orca:
    def __init__(self, folder, speechd):
        prefs = os.path.join(folder, "prefs")
        os.makedirs(prefs)
        with open(os.path.join(prefs, "user-settings.conf"), "w") as out:
            json.dump(ORCA_SETTINGS, out, indent=1)
        self.debug_path = os.path.join(folder, "orca-debug.txt")
        self.output_path = os.path.join(folder, "orca-output.txt")
        self.said = []
        self.pending = b""
        self.offset = 0
        env = private_environment(folder, {
            "SPEECHD_ADDRESS": speechd.address(),
            # Were the service unreachable, Orca would start one of its own: this refuses.
            "SPEECHD_CMD": "/bin/false",
            "GSETTINGS_BACKEND": "memory",
        })
        self.output = open(self.output_path, "w")
        self.process = subprocess.Popen(
            ["/usr/bin/python3", "-B", os.path.join(HERE, "orca_launcher.py"), "-u", prefs,
             "--debug-file", self.debug_path],
            env=env, stdout=self.output, stderr=subprocess.STDOUT, start_new_session=True)

    def read(self):
        """Everything Orca has said so far; only whole lines are taken in."""
        try:
            with open(self.debug_path, "rb") as debug:
                debug.seek(self.offset)
                chunk = debug.read()
        except FileNotFoundError:
            return self.said
        self.offset += len(chunk)
        data = self.pending + chunk
        lines = data.split(b"\n")
        self.pending = lines.pop()
        for line in lines:
            text = line.decode("utf-8", "replace")
            if "SPEECH OUTPUT:" in text:
                self.said.append(utterance(text))
        return self.said

    def check_alive(self):
        if self.process.poll() is not None:
            raise WalkError(f"Orca ended with code {self.process.returncode}:\n" + self.tail())

    def tail(self):
        self.output.flush()
        text = f"(Orca {'runs' if self.process.poll() is None else 'has ended'})\n"
        for path in (self.output_path, self.debug_path):
            try:
                with open(path, errors="replace") as lines:
                    text += f"--- {os.path.basename(path)}\n" + "".join(lines.readlines()[-30:])
            except FileNotFoundError:
                pass
        return text

    def mark(self):
        return len(self.read())

    def since(self, mark):
        return self.read()[mark:]

    def wait_said(self, mark, condition, timeout=SPEECH_TIMEOUT):
        """Waits until what Orca said since `mark` meets `condition`; returns it, or None."""
        def met():
            self.check_alive()
            texts = self.since(mark)
            return texts if condition(texts) else None
        return poll(met, timeout)

    def stop(self):
        stop_group(self.process)
        self.output.close()


def start_orca(folder, speechd):
    orca = Orca(folder, speechd)
    mark = 0
    ready = orca.wait_said(mark, lambda said: any("Screen reader on" in t for t in said),
                           START_TIMEOUT)
    if ready is None:
        orca.check_alive()
        raise WalkError("Orca did not say that it is on within "
                        f"{START_TIMEOUT:.0f} s:\n" + orca.tail())
    # Orca's speech must reach this speech-dispatcher, not one of its own.
    if poll(lambda: any(e.kind == "quick" and "Screen reader on" in e.text
                        for e in speechd.events()), SPEECH_TIMEOUT) is None:
        raise WalkError("Orca said 'Screen reader on.' but the test's speech-dispatcher never "
                        "spoke it: Orca speaks through another service.\n" + speechd.diagnosis())
    log("Orca is on and speaks through the test's speech-dispatcher")
    return orca


# --- the checks -----------------------------------------------------------------------------

def main_window_active(game):
    main = game.wait_window(MAIN_TITLE, timeout=WINDOW_TIMEOUT)
    wait_for(lambda: has_state(main, pyatspi.STATE_ACTIVE), WINDOW_TIMEOUT,
             "the main window to be active")
    return main


def wait_main_window_announced(game, orca, mark):
    """Waits for the main window to be active and for Orca to have announced it and its focus,
    so that what Orca says next answers the next key; quietly gives up on the announcement."""
    main_window_active(game)

    def announced(said):
        titles = [i for i, t in enumerate(said) if announces_title(t, MAIN_TITLE)]
        return titles and titles[-1] < len(said) - 1
    orca.wait_said(mark, announced)


def open_by_key(game, key, title):
    """Presses `key` in the main window and waits for the window `title`."""
    before = set(game.windows())
    press(walk.xdotool_key(key))
    return game.wait_window(title, exclude=before)


def close_by_escape(game, orca, window, what):
    mark = orca.mark()
    press("Escape")
    if game.wait_gone(window) is None:
        raise WalkError(f"{what}: Escape does not close it")
    wait_main_window_announced(game, orca, mark)


def check_announcement(orca, mark, what, title, texts, failures):
    """Orca, from `mark` on, must say the window's title and each of `texts`."""
    def complete(said):
        return (any(announces_title(t, title) for t in said) and
                all(any(contains(t, w) for t in said) for w in texts))
    if orca.wait_said(mark, complete) is not None:
        log(f"{what}: Orca said {quoted(orca.since(mark))}")
        return
    said = orca.since(mark)
    if not said:
        # Every later wait would run out too: a silent Orca is stuck (its debug file tells on what).
        raise WalkError(f"{what}: Orca said nothing at all within {SPEECH_TIMEOUT:.0f} s")
    if not any(announces_title(t, title) for t in said):
        failures.add(f"{what}: Orca did not say the window's title '{title}' within "
                     f"{SPEECH_TIMEOUT:.0f} s; it said: {quoted(said)}")
    for wanted in texts:
        if not any(contains(t, wanted) for t in said):
            failures.add(f"{what}: Orca did not say the window's text '{shown(wanted)}' within "
                         f"{SPEECH_TIMEOUT:.0f} s; it said: {quoted(said)}")


def check_windows_by_key(game, orca, failures):
    for key, title, texts in ANNOUNCED_WINDOWS:
        what = f"key {key} ({title})"
        mark = orca.mark()
        window = open_by_key(game, key, title)
        check_announcement(orca, mark, what, title, texts, failures)
        close_by_escape(game, orca, window, what)


def wait_event(speechd, condition, timeout=SPEECH_TIMEOUT):
    return poll(lambda: next((e for e in speechd.events() if condition(e)), None), timeout)


def game_sentences(speechd, since):
    return [e.text for e in speechd.events() if e.kind in ("game", "held") and e.time >= since]


def orca_spoken(speechd, since):
    return [e.text for e in speechd.events() if e.kind == "quick" and e.time >= since]


def shop_rows(shop):
    """The shop's rows, each as its cells' texts."""
    table = walk.by_name(shop, walk.LIST_ROLES, "Upgrades").queryTable()
    return [[name_of(table.getAccessibleAt(row, column)) for column in range(table.nColumns)]
            for row in range(table.nRows)]


def in_order(texts, parts):
    """Whether the texts, read one after the other, hold each part after the one before."""
    joined = " ".join(texts)
    at = 0
    for part in parts:
        at = joined.find(part, at)
        if at < 0:
            return False
        at += len(part)
    return True


def wait_row_spoken(orca, speechd, mark, since, cells, what):
    """Waits until Orca has said a row whole and speech-dispatcher has spoken it, so that none
    of it is still on its way when the next key is pressed: Orca's speech cuts off the game's."""
    row = ", ".join(cells)
    if orca.wait_said(mark, lambda said: in_order(said, cells)) is None:
        raise WalkError(f"{what}: Orca did not say the row '{row}' within "
                        f"{SPEECH_TIMEOUT:.0f} s; it said {quoted(orca.since(mark))}")
    if poll(lambda: in_order(orca_spoken(speechd, since), cells), SPEECH_TIMEOUT) is None:
        raise WalkError(f"{what}: Orca said the row '{row}', but speech-dispatcher did not "
                        f"speak all of it within {SPEECH_TIMEOUT:.0f} s; it spoke "
                        f"{quoted(orca_spoken(speechd, since))}")


def ended_naturally(speechd, held):
    return next((e for e in speechd.events() if e.kind == "ended" and e.pid == held.pid), None)


def buy_and_hold(speechd, orca):
    """Return in the shop buys the selected upgrade; waits until speech-dispatcher speaks the
    game's purchase sentence, and returns it."""
    known = {e.pid for e in speechd.events() if e.kind == "held"}
    pressed = time.time()
    mark = orca.mark()
    press("Return")
    held = wait_event(speechd, lambda e: e.kind == "held" and e.pid not in known)
    if held is None:
        raise WalkError(
            f"Return in the Bubble Shop: the game's purchase sentence ('{HELD_TEXT} ...') never "
            f"started in speech-dispatcher within {SPEECH_TIMEOUT:.0f} s; the game's sentences "
            f"there since: {quoted(game_sentences(speechd, pressed))}; Orca said "
            f"{quoted(orca.since(mark))}")
    log(f"Return in the Bubble Shop: the game's sentence '{held.text}' is being spoken (held)")
    return held


def still_held(speechd, held, what, key, failures):
    if speechd.held_running(held.pid):
        return True
    failures.add(f"{what}: the game's sentence '{held.text}' was cut off before {key} was "
                 f"pressed (Orca spoke {quoted(orca_spoken(speechd, held.time))} after it), so "
                 f"{key} could not be tried while the game speaks")
    return False


def check_orca_first(speechd, orca, answer, failures):
    """Down in the shop while the game's purchase sentence is spoken: Orca's answer (the next
    row, `answer`) must be spoken without waiting for the game's sentence to end. Returns the
    game's sentence, and Orca's mark and the time from just before Down."""
    what = "Down in the Bubble Shop while the game speaks"
    held = buy_and_hold(speechd, orca)
    mark = orca.mark()
    pressed = time.time()
    # Down is pressed all the same, so that the shop is where the next part expects it.
    held_at_press = still_held(speechd, held, what, "Down", failures)
    press("Down")
    said = orca.wait_said(mark, lambda texts: any(answer in t for t in texts))
    if said is None:
        failures.add(f"{what}: Orca did not say the next row '{answer}' within "
                     f"{SPEECH_TIMEOUT:.0f} s; it said: {quoted(orca.since(mark))}")
        return held, mark, pressed
    if not held_at_press:
        return held, mark, pressed
    spoken = wait_event(speechd, lambda e: e.kind == "quick" and e.time >= pressed and
                        answer in e.text)
    natural_end = ended_naturally(speechd, held)
    if spoken is None:
        state = ("had ended by itself" if natural_end else
                 "was still being spoken" if speechd.held_running(held.pid) else
                 "had been cancelled")
        failures.add(
            f"{what}: Orca said {quoted([t for t in said if answer in t])}, but "
            f"speech-dispatcher did not start it within {SPEECH_TIMEOUT:.0f} s: it waited "
            f"behind the game's sentence '{held.text}', which {state}")
    elif natural_end and natural_end.time <= spoken.time:
        failures.add(f"{what}: Orca's answer '{spoken.text}' was spoken only after the game's "
                     f"sentence '{held.text}' had been spoken to its end")
    else:
        log(f"{what}: Orca's answer '{spoken.text}' was spoken {spoken.time - pressed:.2f} s "
            "after the key (for information), the game's sentence "
            f"{'still running' if speechd.held_running(held.pid) else 'cut off'}")
    return held, mark, pressed


def check_control_silences(speechd, orca, failures):
    """Control inside the shop while the game's purchase sentence is spoken must cancel it."""
    what = "Control in the Bubble Shop while the game speaks"
    held = buy_and_hold(speechd, orca)
    if not still_held(speechd, held, what, "Control", failures):
        return
    pressed = time.time()
    press("Control_L")
    if poll(lambda: not speechd.held_running(held.pid), SPEECH_TIMEOUT) is None:
        failures.add(f"{what}: the game's sentence '{held.text}' was still being spoken "
                     f"{SPEECH_TIMEOUT:.0f} s after Control")
        return
    if ended_naturally(speechd, held):
        failures.add(f"{what}: the game's sentence '{held.text}' ended by itself, not by Control")
        return
    orca_after = orca_spoken(speechd, pressed)
    if orca_after:
        # Orca's speech cuts off the game's, so the cancel may not be the game's doing.
        failures.add(f"{what}: Orca spoke {quoted(orca_after)} after Control, so the game's "
                     "sentence may have been cut off by Orca rather than by the game")
        return
    log(f"{what}: the game's sentence '{held.text}' was cancelled")


def check_speech_priority(game, speechd, orca, failures):
    mark = orca.mark()
    opened_at = time.time()
    shop = open_by_key(game, "S", SHOP_TITLE)
    opened = wait_event(speechd, lambda e: e.kind == "game" and e.text.startswith("Bubble Shop"))
    if opened is None:
        raise WalkError("the game did not speak through speech-dispatcher when the Bubble Shop "
                        f"opened (is it in screen reader speech mode?); Orca said "
                        f"{quoted(orca.since(mark))}")
    rows = shop_rows(shop)
    if len(rows) < 2:
        raise WalkError(f"the Bubble Shop lists {len(rows)} upgrades; Down needs two")
    wait_row_spoken(orca, speechd, mark, opened_at, rows[0], "the Bubble Shop opening")
    held, mark, pressed = check_orca_first(speechd, orca, rows[1][0], failures)
    # What waited behind the game's sentence is spoken before the next one.
    speechd.release(held.pid)
    poll(lambda: not speechd.held_running(held.pid), SPEECH_TIMEOUT)
    wait_row_spoken(orca, speechd, mark, pressed, shop_rows(shop)[1], "Down in the Bubble Shop")
    check_control_silences(speechd, orca, failures)
    close_by_escape(game, orca, shop, "the Bubble Shop")


def check_continue_screen(program, folder, home, environment, orca, failures):
    """A second start with the session of the first shows the Continue screen."""
    mark = orca.mark()
    game = Game(program, os.path.join(folder, "second"), home=home, environment=environment)
    try:
        login = game.wait_window(LOGIN_TITLE, timeout=START_TIMEOUT)
        if walk.find(login, lambda n: name_of(n) == "Continue") is None:
            raise WalkError("the second start's login window shows no Continue button")
        check_announcement(orca, mark, "the login window's Continue screen", LOGIN_TITLE,
                           ["Welcome back"], failures)
    finally:
        game.stop()


def run(program, folder, failures):
    home = os.path.join(folder, "data")
    os.makedirs(home)
    with open(os.path.join(home, "bubble_progress.txt"), "w") as save:
        json.dump(LEGACY_SAVE, save)
    speechd = SpeechDispatcher(os.path.join(folder, "speechd"))
    window_manager = orca = game = None
    try:
        window_manager = walk.start_window_manager()
        orca = start_orca(os.path.join(folder, "orca"), speechd)
        environment = {"SPEECHD_ADDRESS": speechd.address(), "SPEECHD_CMD": "/bin/false"}
        findings = Findings()
        findings.tracker = FocusTracker()
        game = Game(program, os.path.join(folder, "first"), home=home, environment=environment)
        mark = orca.mark()
        walk.register_and_log_in(game, findings)
        wait_main_window_announced(game, orca, mark)
        log("logged in; the main window is active")
        # Each part plays on from the main window; one that cannot leaves the game as it is, so
        # the next is left out. The Continue screen comes with a start of its own.
        for part in (lambda: check_windows_by_key(game, orca, failures),
                     lambda: check_speech_priority(game, speechd, orca, failures)):
            try:
                part()
            except WalkError as failure:
                failures.add(f"the test stopped: {failure}")
                break
        game.stop()
        game = None
        check_continue_screen(program, folder, home, environment, orca, failures)
    except WalkError as failure:
        failures.add(f"the test stopped: {failure}")
    finally:
        if game:
            game.stop()
        if orca:
            if failures.items:
                # What Orca was busy with tells a silent Orca from a game that said nothing.
                log(f"Orca's debug file ends with:\n{orca.tail()}")
            orca.stop()
        speechd.stop()
        if window_manager:
            window_manager.terminate()
            window_manager.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--game", required=True, help="the glimmerfen program")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder")
    args = parser.parse_args()
    # A test runner's timeout ends the test with SIGTERM: clean up as on any failure.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    Atspi.set_timeout(20000, 60000)
    # Short: a unix socket's path is limited to about a hundred bytes.
    folder = tempfile.mkdtemp(prefix="gf-orca-", dir="/tmp")
    failures = Failures()
    started = time.monotonic()
    try:
        run(os.path.abspath(args.game), folder, failures)
    finally:
        if args.keep:
            log(f"kept {folder}")
        else:
            shutil.rmtree(folder, ignore_errors=True)
    log(f"\nran in {time.monotonic() - started:.0f} s")
    if failures.items:
        log(f"{len(failures.items)} failures:")
        for failure in failures.items:
            log("  " + failure)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
