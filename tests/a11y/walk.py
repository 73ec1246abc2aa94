#!/usr/bin/python3
"""Plays the game through the screen reader's interface (AT-SPI) and checks every window a player
reaches by key: the login, registration and verification windows, the main window and each
window its keys open. Fails on any control a screen reader cannot name, on any list whose rows
it cannot read, and on a window that opens without the keyboard focus on a control.

Runs inside a display and a session bus of its own (see run_walk.sh), and drives the game with
real key presses through xdotool, so it sees what a player with Orca would.
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import Atspi, GLib

# The roles a player operates; each must carry a name of its own.
NAMED_ROLES = {
    "push button", "toggle button", "check box", "radio button", "combo box", "text",
    "password text", "entry", "spin button", "slider", "table", "tree table", "tree", "list",
    "list box",
}
# What a control the toolkit draws itself looks like to a screen reader: a focusable surface.
DRAWN_ROLES = {"panel", "filler", "unknown", "drawing area", "canvas"}
LIST_ROLES = {"table", "tree table", "tree", "list", "list box"}
WINDOW_ROLES = {"frame", "dialog", "alert", "window", "file chooser"}
# What can hold the focus without being a control a player could use.
NOT_A_CONTROL = {"frame", "dialog", "alert", "window", "panel", "filler", "scroll pane",
                 "viewport", "layered pane", "root pane", "unknown", "label"}
LOGIN_TITLE = "Glimmerfen - Login"
REGISTER_TITLE = "Register New Account"
VERIFY_TITLE = "Verify Email"
MAIN_TITLE = "Glimmerfen"
# Keys that change the game instead of opening a window.
NOT_OPENING = {"Space"}
# How the keyboard help begins the action of a key that only speaks.
SPEAKING_ONLY = ("hear ", "silence ")
# Keys the window binds without a button of their own; a key that opens nothing is only noted.
EXTRA_KEYS = ["F1", "H"]

# Generous on a loaded machine: each wait polls and returns as soon as its condition holds.
WINDOW_TIMEOUT = 30.0
FOCUS_TIMEOUT = 5.0
NO_WINDOW_WAIT = 3.0
POLL = 0.1


class WalkError(Exception):
    """A step of the walk that could not be done; ends the walk."""


def log(message):
    print(message, flush=True)


class FocusTracker:
    """What a screen reader follows: the last control that announced it took the focus. Some
    controls a player focuses (a choice's button) are not among their window's children."""

    def __init__(self):
        self.focused = None
        pyatspi.Registry.registerEventListener(self.on_event, "object:state-changed:focused")

    def on_event(self, event):
        if event.detail1:
            self.focused = event.source


def pump(seconds):
    """Waits while letting the bus deliver its events."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if not context.iteration(False):
            time.sleep(0.01)


def wait_for(condition, timeout, what):
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise WalkError(f"timed out after {timeout:.0f} s waiting for {what}")
        pump(POLL)


def poll(condition, timeout):
    """Like wait_for, but gives up quietly."""
    try:
        return wait_for(condition, timeout, "")
    except WalkError:
        return None


def window_manager_ready():
    return subprocess.run(["xdotool", "get_desktop"], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


def start_window_manager():
    """A window manager hands the focus to each new window, as on a player's desktop; None when
    none is installed."""
    if not shutil.which("openbox"):
        return None
    window_manager = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL)
    # A window mapped before the manager runs is never made active, so its focus would read as
    # nothing: wait until the manager answers for the desktop.
    try:
        wait_for(window_manager_ready, 30.0, "the window manager")
    except WalkError:
        window_manager.kill()
        window_manager.wait()
        raise
    return window_manager


def safe(call, fallback=None):
    try:
        return call()
    except Exception:  # a window that closes under the walk raises from any call
        return fallback


def fresh(node):
    """Drops what libatspi remembers of a node, so states and children are read anew."""
    safe(node.clearCache)
    return node


def states_of(node):
    return safe(lambda: fresh(node).getState(), None)


def has_state(node, state):
    states = states_of(node)
    return bool(states and states.contains(state))


def role_of(node):
    return safe(node.getRoleName, "?")


def name_of(node):
    return (safe(lambda: node.name, "") or "").strip()


def children(node):
    count = safe(lambda: fresh(node).childCount, 0) or 0
    result = []
    for index in range(count):
        child = safe(lambda: node.getChildAtIndex(index))
        if child is not None:
            result.append(child)
    return result


# --- the game and its windows -----------------------------------------------------------------

class Game:
    def __init__(self, program, folder, home=None, environment=None):
        """Starts the game with its data in `home` (a fresh one in `folder` unless given, so that
        a second start can find what the first left) and its files in `folder`."""
        home = home or os.path.join(folder, "home")
        work = os.path.join(folder, "work")
        os.makedirs(home, exist_ok=True)
        os.makedirs(work)
        env = dict(os.environ)
        env.update(environment or {})
        env["GLIMMERFEN_HOME"] = home
        self.output_path = os.path.join(folder, "game_output.txt")
        self.output = open(self.output_path, "w")
        self.process = subprocess.Popen([program], cwd=work, env=env, stdout=self.output,
                                        stderr=subprocess.STDOUT, start_new_session=True)
        self.app = None

    def find_app(self):
        if self.app is not None:
            return self.app
        desktop = pyatspi.Registry.getDesktop(0)
        for app in children(desktop):
            if safe(app.get_process_id) == self.process.pid:
                self.app = app
                return app
        return None

    def check_alive(self):
        if self.process.poll() is not None:
            raise WalkError(f"the game ended with code {self.process.returncode}; its output:\n"
                            + self.tail())

    def tail(self):
        self.output.flush()
        with open(self.output_path, errors="replace") as lines:
            return "".join(lines.readlines()[-40:])

    def windows(self):
        """The game's windows on screen, newest last."""
        self.check_alive()
        app = self.find_app()
        if app is None:
            return []
        return [w for w in children(app)
                if role_of(w) in WINDOW_ROLES and has_state(w, pyatspi.STATE_SHOWING)]

    def wait_window(self, title=None, exclude=(), timeout=WINDOW_TIMEOUT):
        def found():
            for window in reversed(self.windows()):
                if window in exclude:
                    continue
                if title is None or name_of(window) == title:
                    return window
            return None
        return wait_for(found, timeout, f'the window "{title}"' if title else "a new window")

    def wait_gone(self, window, timeout=WINDOW_TIMEOUT):
        return poll(lambda: window not in self.windows(), timeout)

    def stop(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()
        self.output.close()


def press(*keys):
    subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], check=True)


def set_text(field, text):
    """Fills a text field as typing would, through the field's own editable text."""
    editable = field.queryEditableText()
    editable.setTextContents(text)


def find(node, predicate):
    if predicate(node):
        return node
    for child in children(node):
        found = find(child, predicate)
        if found is not None:
            return found
    return None


def window_of(node):
    for _ in range(50):
        if node is None or role_of(node) in WINDOW_ROLES:
            return node
        node = safe(lambda: fresh(node).parent)
    return None


def focused_in(window, tracker):
    """The control of `window` that holds the keyboard focus, or None."""
    node = find(fresh(window), lambda n: n != window and has_state(n, pyatspi.STATE_FOCUSED))
    if node is not None:
        return node
    last = tracker.focused
    if (last is not None and has_state(last, pyatspi.STATE_FOCUSED) and
            window_of(last) == window):
        return last
    return None


def focus(control):
    control.queryComponent().grabFocus()
    wait_for(lambda: has_state(control, pyatspi.STATE_FOCUSED), FOCUS_TIMEOUT,
             f'the focus on {describe(control)}')


def describe(node):
    name = name_of(node)
    return f'{role_of(node)} "{name}"' if name else role_of(node)


# --- the checks ---------------------------------------------------------------------------------

class Findings:
    def __init__(self):
        self.faults = []
        self.notes = []
        self.walked = []
        self.dump = False
        self.tracker = None

    def fault(self, text):
        log("FAULT: " + text)
        self.faults.append(text)

    def note(self, text):
        log("note: " + text)
        self.notes.append(text)


def flatten(node, depth=0, into=None):
    """The window's visible nodes in reading order; a list's rows are read through its table."""
    into = [] if into is None else into
    if depth and not has_state(node, pyatspi.STATE_VISIBLE):
        return into
    into.append(node)
    role = role_of(node)
    if role in LIST_ROLES or role == "combo box":
        return into
    for child in children(node):
        flatten(child, depth + 1, into)
    return into


def neighbours(nodes, index):
    def named(step):
        position = index + step
        while 0 <= position < len(nodes):
            if name_of(nodes[position]) and role_of(nodes[position]) not in WINDOW_ROLES:
                return describe(nodes[position])
            position += step
        return "nothing"
    return f"after {named(-1)}, before {named(1)}"


def column_header(table, column):
    header = safe(lambda: table.getColumnHeader(column))
    text = name_of(header) if header is not None else ""
    return text or (safe(lambda: table.getColumnDescription(column), "") or "").strip()


def unreadable_rows(table_node):
    """Why a screen reader cannot read the list's rows, or None when it can."""
    table = safe(table_node.queryTable)
    if table is None:
        return "the list offers no table to a screen reader (no rows or columns can be read)"
    columns = table.nColumns
    if columns == 0:
        return "the list exposes no columns"
    headers = [column_header(table, column) for column in range(columns)]
    problems = []
    if columns > 1 and not all(headers):
        problems.append(f"column headers {headers} are not all named")
    for row in range(table.nRows):
        cells = []
        for column in range(columns):
            cell = safe(lambda: table.getAccessibleAt(row, column))
            cells.append(name_of(cell) if cell is not None else "")
        if not any(cells):
            problems.append(f"row {row + 1} of {table.nRows} reads as empty")
    return "; ".join(problems) or None


def check_window(window, label, findings):
    nodes = flatten(fresh(window))
    controls = 0
    rows_read = []
    for index, node in enumerate(nodes):
        role = role_of(node)
        if (role in DRAWN_ROLES and has_state(node, pyatspi.STATE_FOCUSABLE) and
                not any(role_of(n) in NAMED_ROLES for n in flatten(node))):
            # A report-view wxListCtrl looks like this on GTK: a screen reader reads nothing of it.
            findings.fault(f"{label}: a focusable {role} of which a screen reader can read nothing "
                           f"(drawn by the toolkit itself?) ({neighbours(nodes, index)})")
        if role not in NAMED_ROLES:
            continue
        controls += 1
        if not name_of(node):
            findings.fault(f'{label}: {role} without a name ({neighbours(nodes, index)})')
        if role in LIST_ROLES:
            problem = unreadable_rows(node)
            if problem:
                findings.fault(f'{label}: {describe(node)}: {problem} ({neighbours(nodes, index)})')
            else:
                table = node.queryTable()
                headers = "/".join(column_header(table, c) for c in range(table.nColumns))
                rows_read.append(f'{name_of(node) or role} ({headers}): {table.nRows} rows')
    summary = f"{controls} controls"
    if rows_read:
        summary += ", lists " + ", ".join(rows_read)
    return summary


def check_focus(window, label, findings):
    """The focus must rest on a control the player can use as soon as the window opens."""
    node = poll(lambda: focused_in(window, findings.tracker), FOCUS_TIMEOUT)
    if node is None:
        findings.fault(f"{label}: opens with the keyboard focus on no control")
        return None
    role = role_of(node)
    if role in NOT_A_CONTROL:
        findings.fault(f"{label}: opens with the keyboard focus on a {describe(node)}, "
                       "not on a control")
    elif role in NAMED_ROLES and not name_of(node) and node not in flatten(window):
        # Not always among the window's children (a choice's button), but announced all the same.
        findings.fault(f"{label}: the focused {role} has no name")
    return node


def dump(node, depth=0):
    """Prints the window as a screen reader sees it, for a developer hunting a fault."""
    states = states_of(node)
    marks = [mark for state, mark in ((pyatspi.STATE_FOCUSABLE, "focusable"),
                                      (pyatspi.STATE_FOCUSED, "focused"),
                                      (pyatspi.STATE_VISIBLE, "visible"))
             if states and states.contains(state)]
    log(f"{'  ' * depth}{describe(node)} [{' '.join(marks)}]")
    if role_of(node) in LIST_ROLES:
        return
    for child in children(node):
        dump(child, depth + 1)


def walk_window(window, label, findings):
    if findings.dump:
        dump(window)
    if not poll(lambda: has_state(window, pyatspi.STATE_ACTIVE), FOCUS_TIMEOUT):
        findings.note(f"{label}: the window manager did not make it the active window")
    focused = check_focus(window, label, findings)
    summary = check_window(window, label, findings)
    where = describe(focused) if focused is not None else "nothing"
    findings.walked.append(label)
    log(f"walked {label}: {summary}; focus on {where}")


# --- the tour ---------------------------------------------------------------------------------

def close_window(game, window, label, findings, key="Escape", follow=True):
    """Closes a window the way a player does and, with `follow`, walks whatever message box it
    leaves open on the way out."""
    before = set(game.windows()) - {window}
    press(key)
    if game.wait_gone(window, 10.0) is None:
        findings.fault(f"{label}: {key} does not close it")
        raise WalkError(f"{label} stays open")
    settle_boxes(game, before, label, findings, rounds=3 if follow else 0)


def settle_boxes(game, before, label, findings, rounds=3):
    """Walks and confirms the message boxes an action leaves open."""
    for _ in range(rounds):
        extra = poll(lambda: [w for w in game.windows() if w not in before], 1.0)
        if not extra:
            return
        box = extra[-1]
        box_label = f'{label} > {role_of(box)} "{name_of(box)}"'
        walk_window(box, box_label, findings)
        close_window(game, box, box_label, findings, key="Return", follow=False)


def open_window(game, action, parent, label, findings, explore=None, timeout=NO_WINDOW_WAIT):
    """Runs `action` in `parent` and walks the window it opens, then closes that with Escape;
    False when no window opens."""
    before = set(game.windows())
    action()
    window = poll(lambda: next((w for w in reversed(game.windows()) if w not in before), None),
                  timeout)
    if window is None:
        return False
    window_label = f'{label} > {role_of(window)} "{name_of(window)}"'
    walk_window(window, window_label, findings)
    if explore:
        explore(game, window, window_label, findings)
    close_window(game, window, window_label, findings)
    wait_for(lambda: has_state(parent, pyatspi.STATE_ACTIVE), WINDOW_TIMEOUT,
             f"{label} to be active again")
    return True


def press_button(window, name):
    """Presses a button as a player does: focus on it, then Space."""
    def action():
        focus(by_name(window, "push button", name))
        press("space")
    return action


def by_name(window, role, name):
    roles = {role} if isinstance(role, str) else set(role)
    node = find(window, lambda n: role_of(n) in roles and name_of(n) == name)
    if node is None:
        raise WalkError(f'no {"/".join(sorted(roles))} "{name}" in {describe(window)}')
    return node


TEXT_ROLES = ("text", "password text", "entry")


def confirm_box(game, label, findings, exclude):
    box = game.wait_window(exclude=exclude)
    box_label = f'{label} > {role_of(box)} "{name_of(box)}"'
    walk_window(box, box_label, findings)
    text = " ".join(name_of(n) for n in flatten(box) if role_of(n) == "label")
    close_window(game, box, box_label, findings, key="Return", follow=False)
    return text


def register_and_log_in(game, findings):
    email, password = "walker@example.org", "a11y-walk-Pass1"
    login = game.wait_window(LOGIN_TITLE)
    walk_window(login, "login window", findings)

    focus(by_name(login, "push button", "Register New Account"))
    press("Return")
    register = game.wait_window(REGISTER_TITLE)
    walk_window(register, "register window", findings)
    for field, value in (("Email", email), ("Username", "walker"), ("Password", password),
                         ("Confirm Password", password)):
        set_text(by_name(register, TEXT_ROLES, field), value)
    focus(by_name(register, TEXT_ROLES, "Email"))
    shown = set(game.windows())
    press("Return")
    text = confirm_box(game, "register window", findings, exclude=shown)
    if "successful" not in text:
        raise WalkError(f"registration failed: {text}")

    verify = game.wait_window(VERIFY_TITLE)
    walk_window(verify, "verify window", findings)
    code = by_name(verify, TEXT_ROLES, "Verification Code")
    if not re.fullmatch(r"\d{6}", safe(lambda: code.queryText().getText(0, -1), "")):
        raise WalkError("the verify window did not fill in the mailed code")
    focus(code)
    shown = set(game.windows())
    press("Return")
    text = confirm_box(game, "verify window", findings, exclude=shown)
    if "verified" not in text:
        raise WalkError(f"verification failed: {text}")

    game.wait_gone(login)
    login = game.wait_window(LOGIN_TITLE)
    walk_window(login, "login window after registering", findings)
    password_field = by_name(login, TEXT_ROLES, "Password")
    set_text(password_field, password)
    focus(password_field)
    press("Return")


KEY_IN_LABEL = re.compile(r"\(([^()]+)\)\s*$")
# The names the keyboard help gives keys, as xdotool knows them.
XDOTOOL_KEYS = {"Comma": "comma", "Period": "period", "Slash": "slash", "Control": "Control_L",
                "Escape": "Escape", "Return": "Return", "Enter": "Return"}


def xdotool_key(name):
    if len(name) == 1:
        return name.lower() if name.isalpha() else name
    return XDOTOOL_KEYS.get(name, name)


def flatten_all(node):
    nodes = [node]
    for child in children(node):
        nodes.extend(flatten_all(child))
    return nodes


def button_keys(main):
    """The keys the main window's buttons name ("Shop (S)"), hidden buttons included."""
    keys = []
    for node in flatten_all(main):
        if role_of(node) == "push button":
            match = KEY_IN_LABEL.search(name_of(node))
            if match:
                keys.append(match.group(1))
    return keys


def help_keys(window):
    """The keys a keyboard help list names in its rows ("S: open the bubble shop"), less those
    that only speak ("Comma: hear the sentence before"), which open nothing."""
    keys = []
    for node in flatten(window):
        if role_of(node) not in LIST_ROLES or "key" not in name_of(node).lower():
            continue
        table = safe(node.queryTable)
        for row in range(table.nRows if table else 0):
            key, _, action = name_of(safe(lambda: table.getAccessibleAt(row, 0))).partition(": ")
            if action and not action.startswith(SPEAKING_ONLY):
                keys.append(key)
    return keys


class MainWindowTour:
    def __init__(self, game, findings, extra_keys):
        self.game = game
        self.findings = findings
        self.main = game.wait_window(MAIN_TITLE, timeout=90.0)
        self.queue = []
        self.done = set(NOT_OPENING)
        self.extra_keys = extra_keys

    def enqueue(self, keys):
        for key in keys:
            if key not in self.done and key not in self.queue:
                self.queue.append(key)

    def run(self):
        findings = self.findings
        walk_window(self.main, "main window", findings)
        focused = focused_in(self.main, findings.tracker)
        if focused is None or not name_of(focused).startswith("Pop Bubbles"):
            findings.fault("main window: the focus is not on the pop button when it opens "
                           f"(it is on {describe(focused) if focused is not None else 'nothing'})")
        self.enqueue(button_keys(self.main))
        self.enqueue(self.extra_keys)
        log(f"keys of the main window: {', '.join(self.queue)}")
        while self.queue:
            key = self.queue.pop(0)
            self.done.add(key)
            self.open(key, EXPLORE.get(key))
        self.later_visits()

    def open(self, key, explore=None, label=None):
        label = label or f"main window > key {key}"

        def explore_and_learn(game, window, window_label, findings):
            # The keyboard help names keys no button shows: visit those too.
            self.enqueue(help_keys(window))
            if explore:
                explore(game, window, window_label, findings)
        opened = open_window(self.game, lambda: press(xdotool_key(key)), self.main, label,
                             self.findings, explore_and_learn)
        if not opened:
            self.findings.note(f"key {key} opens no window for a new player")
        return opened

    def later_visits(self):
        """Windows that show more once the player has done something: inside the dungeon, and
        the library of a spellcaster."""
        game, findings = self.game, self.findings
        if self.enter_area("U", "Enter Dungeon"):
            self.open("U", explore_button("Fight Monster"),
                      label="main window > key U, inside the dungeon")
        if become_spellcaster(game, self.main, findings):
            self.open("L", explore_button("Upgrade Library"),
                      label="main window > key L, as a spellcaster")
        else:
            findings.note("could not become a spellcaster: the library was not walked")

    def enter_area(self, key, button):
        """Opens an area's window and presses its enter button, which closes the window."""
        before = set(self.game.windows())
        press(xdotool_key(key))
        window = poll(lambda: next((w for w in self.game.windows() if w not in before), None),
                      NO_WINDOW_WAIT)
        if window is None or find(window, lambda n: name_of(n) == button) is None:
            self.findings.note(f"key {key} shows no \"{button}\" button")
            if window is not None:
                close_window(self.game, window, f"key {key}", self.findings)
            return False
        label = f"main window > key {key} > {button}"
        press_button(window, button)()
        if self.game.wait_gone(window, WINDOW_TIMEOUT) is None:
            raise WalkError(f"{label}: the window stays open")
        settle_boxes(self.game, before, label, findings=self.findings)
        return True


def explore_player_search(game, window, label, findings):
    """Finds the player themselves, reads the found row and opens the gift window on it."""
    search = by_name(window, TEXT_ROLES, "Search")
    set_text(search, "walker")
    focus(search)
    press("Return")
    players = by_name(window, LIST_ROLES, "Players")
    if not poll(lambda: safe(lambda: players.queryTable().nRows, 0), WINDOW_TIMEOUT):
        findings.note(f"{label}: searching found no player, so the gift window was not walked")
        return
    problem = unreadable_rows(players)
    if problem:
        findings.fault(f"{label}: the found players: {problem}")
    focus(players)
    if not open_window(game, lambda: press("Return"), window, f"{label} > Return on a player",
                       findings):
        findings.note(f"{label}: Return on a found player opens no window")


def explore_button(name):
    """Walks the window a button of the window opens (a sub-window or a message box)."""
    def explore(game, window, label, findings):
        if not open_window(game, press_button(window, name), window, f"{label} > {name}",
                           findings):
            findings.note(f"{label}: {name} opens no window")
    return explore


def explore_backups(game, window, label, findings):
    """Reads the note on where the backups come from and, when the list holds a backup (the day's
    welcome saved the game), walks Restore's question, which Escape answers with No."""
    note = next((name_of(n) for n in flatten(window)
                 if role_of(n) == "label" and "game service" in name_of(n)), "")
    if not note:
        findings.fault(f"{label}: no text says where the backups come from")
    backups = by_name(window, LIST_ROLES, "Backups")
    if not poll(lambda: safe(lambda: backups.queryTable().nRows, 0), NO_WINDOW_WAIT):
        findings.note(f"{label}: no backup is listed ({note}), so Restore was not walked")
        return
    focus(backups)
    if not open_window(game, lambda: press("Return"), window, f"{label} > Return on a backup",
                       findings):
        findings.fault(f"{label}: Return on a backup asks nothing")


EXPLORE = {"F": explore_player_search, "A": explore_button("Manage Guards"), "B": explore_backups}


def become_spellcaster(game, main, findings):
    """Chooses the spellcaster in the settings (the first change is free) and saves."""
    label = "main window > key O, becoming a spellcaster"
    before = set(game.windows())
    press("o")
    settings = poll(lambda: next((w for w in game.windows() if w not in before), None),
                    NO_WINDOW_WAIT)
    if settings is None:
        return False
    combat = find(settings, lambda n: role_of(n) == "combo box" and name_of(n) == "Combat Type")
    items = [name_of(c) for c in flatten_all(combat)] if combat else []
    if combat is None or "Spellcaster" not in items:
        close_window(game, settings, label, findings)
        return False
    menu = children(combat)[0]
    entry = [name_of(c) for c in children(menu)].index("Spellcaster")
    combat.querySelection().selectChild(entry)
    press_button(settings, "Save")()
    if game.wait_gone(settings, WINDOW_TIMEOUT) is None:
        raise WalkError(f"{label}: Save leaves the settings open")
    settle_boxes(game, before, label, findings)
    return poll(lambda: any(role_of(n) == "push button" and name_of(n).startswith("Library")
                            and has_state(n, pyatspi.STATE_VISIBLE)
                            for n in flatten_all(main)), WINDOW_TIMEOUT)


def expected_faults_found(findings, patterns):
    missing = [p for p in patterns if not any(re.search(p, f) for f in findings.faults)]
    for pattern in missing:
        log(f"the walk missed a fault: nothing matches /{pattern}/")
    return 1 if missing else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--game", required=True, help="the glimmerfen program")
    parser.add_argument("--extra-keys", default=",".join(EXTRA_KEYS),
                        help="keys beyond the buttons' own, comma-separated (xdotool names)")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder")
    parser.add_argument("--dump", action="store_true", help="print each window's tree")
    parser.add_argument("--window", help="walk only the program's window of this title")
    parser.add_argument("--expect-fault", action="append", default=[], metavar="REGEX",
                        help="pass only when a fault matches each of these (checks the walk)")
    args = parser.parse_args()
    extra_keys = [k for k in args.extra_keys.split(",") if k]

    Atspi.set_timeout(20000, 60000)
    folder = tempfile.mkdtemp(prefix="glimmerfen-a11y-")
    window_manager = start_window_manager()
    game = Game(args.game, folder)
    findings = Findings()
    findings.dump = args.dump
    findings.tracker = FocusTracker()
    started = time.monotonic()
    try:
        if args.window:
            walk_window(game.wait_window(args.window), args.window, findings)
        else:
            register_and_log_in(game, findings)
            MainWindowTour(game, findings, extra_keys).run()
    except WalkError as failure:
        findings.fault(f"the walk stopped: {failure}")
    finally:
        game.stop()
        if window_manager:
            window_manager.terminate()
            window_manager.wait()
        if args.keep:
            log(f"kept {folder}")
        else:
            shutil.rmtree(folder, ignore_errors=True)

    log(f"\nwalked {len(findings.walked)} windows in {time.monotonic() - started:.0f} s")
    for note in findings.notes:
        log("  note: " + note)
    if args.expect_fault:
        return expected_faults_found(findings, args.expect_fault)
    if findings.faults:
        log(f"{len(findings.faults)} accessibility faults:")
        for fault in findings.faults:
            log("  " + fault)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
