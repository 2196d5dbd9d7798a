#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The built game read and played as a screen reader does it, over the real accessibility bus.

Each test starts the game on a private X server with a private session bus, where Debian's
AT-SPI bus comes up on demand, in a network namespace of its own; it reads the board over AT-SPI
(pyatspi, as Orca does), plays a move through a cell's action or with the keyboard (xdotool),
and reads the changed cells back together with the events that told of them.

OrcaTest runs Orca itself (Debian's orca, headless, with openbox) and checks in its debug log
that a player hears the cursor's cells and what a move did.

Usage: /usr/bin/python3 screen_reader_test.py GAME [TEST_CLASS]   (exit status 77: skipped)
"""

import codecs
import ctypes
import importlib.util
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

SKIPPED = 77
ON_PRIVATE_BUS = "TAMRIVO_SCREEN_READER_TEST_BUS"
CELL_NAME = re.compile(r"^ряд (\d+), место (\d+): (свободно|занято|котик|котик, пришёл .+)$")
GAME = ""


def enter_private_network():
    """The game's one-copy mark is an abstract socket, one namespace per network namespace: in a
    namespace of its own the game meets no other copy on this machine. As root a network
    namespace is enough; otherwise a user namespace comes with it, this user mapped onto itself."""
    libc = ctypes.CDLL(None, use_errno=True)
    clone_newnet, clone_newuser = 0x40000000, 0x10000000
    if libc.unshare(clone_newnet) == 0:
        return
    uid, gid = os.geteuid(), os.getegid()
    if libc.unshare(clone_newuser | clone_newnet) != 0:
        raise OSError(ctypes.get_errno(), "cannot enter a network namespace of its own")
    for path, text in (("/proc/self/setgroups", "deny"), ("/proc/self/uid_map", f"{uid} {uid} 1"),
                       ("/proc/self/gid_map", f"{gid} {gid} 1")):
        with open(path, "w") as file:
            file.write(text)


def missing_tools(orca):
    tools = ["dbus-run-session", "Xvfb", "xdotool"] + (["orca", "openbox"] if orca else [])
    missing = [tool for tool in tools if not shutil.which(tool)]
    if not os.path.exists("/usr/libexec/at-spi-bus-launcher"):
        missing.append("at-spi2-core")
    if importlib.util.find_spec("pyatspi") is None:
        missing.append("python3-pyatspi")
    return missing


def start_on_private_bus(arguments):
    """Runs this file again on a session bus of its own, with private home and runtime folders."""
    missing = missing_tools(orca=any(name in arguments for name in ("OrcaTest", "PlayByEarTest", "AltTest",
                                                                     "ActionsHeardOnceTest")))
    if missing:
        print("needs " + ", ".join(missing) + (", which this machine must have" if os.environ.get("TAMRIVO_FAIL_ON_SKIP") else ""))
        return 1 if os.environ.get("TAMRIVO_FAIL_ON_SKIP") else SKIPPED
    enter_private_network()
    with tempfile.TemporaryDirectory() as home, tempfile.TemporaryDirectory() as runtime:
        os.chmod(runtime, 0o700)
        env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=runtime, GSETTINGS_BACKEND="memory",
                   **{ON_PRIVATE_BUS: "1"})
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS"):
            env.pop(name, None)
        return subprocess.run(["dbus-run-session", "--", sys.executable, __file__, *arguments], env=env,
                              check=False).returncode


class XServer:
    def __init__(self):
        # Xvfb picks a free display itself, but one started at the same moment by another test can
        # take it first; this one then ends without naming a display, and is started again.
        for _ in range(5):
            read, write = os.pipe()
            self.process = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-noreset", "-nolisten", "tcp",
                                             "-screen", "0", "800x600x24"], pass_fds=(write,),
                                            stderr=subprocess.DEVNULL)
            os.close(write)
            with os.fdopen(read) as answer:
                number = answer.readline().strip()
            if number:
                self.display = ":" + number
                return
            self.process.wait(10)
        raise RuntimeError("Xvfb named no display in five starts")

    def stop(self):
        self.process.terminate()
        self.process.wait(10)


def pump(until, seconds=10.0):
    """Lets events from the bus arrive until `until()` holds; returns whether it did in time."""
    from gi.repository import GLib

    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while True:
        while context.iteration(False):
            pass
        if until():
            return True
        if time.monotonic() > deadline:
            return False
        time.sleep(0.01)


def place(name):
    match = CELL_NAME.match(name)
    return (int(match.group(1)), int(match.group(2))) if match else None


class ScreenReaderTest(unittest.TestCase):
    """One game per test, read the way a screen reader reads it."""

    @classmethod
    def setUpClass(cls):
        import pyatspi

        cls.pyatspi = pyatspi
        cls.server = XServer()
        cls.events = []
        pyatspi.Registry.registerEventListener(cls.events.append, "object:property-change:accessible-name",
                                               "object:property-change:accessible-description",
                                               "object:state-changed:focused", "object:announcement")

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def setUp(self):
        env = dict(os.environ, DISPLAY=self.server.display, QT_QPA_PLATFORM="xcb",
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        self.game = subprocess.Popen([GAME], env=env)
        self.addCleanup(self.end_game)
        self.board = None
        self.assertTrue(pump(self.found_board, 20), "no table named Поле on the accessibility bus")
        self.events.clear()

    def end_game(self):
        if self.game.poll() is None:
            self.game.terminate()
        self.assertEqual(self.game.wait(10), 0, "the game did not end cleanly")

    def found_board(self):
        desktop = self.pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is None or app.name != "Tamrivo":
                continue
            found = self.pyatspi.findDescendant(app, lambda o: o.getRole() == self.pyatspi.ROLE_TABLE)
            if found is not None and found.name == "Поле" and found.childCount == 121:
                self.board = found
                return True
        return False

    def names(self):
        return [self.board.getChildAtIndex(i).name for i in range(121)]

    def cell(self, k):
        return self.board.getChildAtIndex(k - 1)

    def messages(self):
        """What the game said to a listener: description changes with text, or (Qt 6.8 on) announcements."""
        return [e for e in self.events if isinstance(e.any_data, str) and e.type in (
            "object:property-change:accessible-description", "object:announcement")]

    def told(self, kind, source_name_prefix=None):
        return [e for e in self.events if e.type == kind
                and (source_name_prefix is None or e.source.name.startswith(source_name_prefix))]

    def expect_turn_told(self, before, after):
        """Every changed cell was told of, with its new name as text (which is what Orca speaks),
        and no unchanged one; a turn changes at most three."""
        changed = {k for k in range(1, 122) if before[k - 1] != after[k - 1]}
        self.assertTrue(1 <= len(changed) <= 3, f"cells changed: {sorted(changed)}")
        self.assertTrue(pump(lambda: all(any(e.any_data == after[k - 1] for e in self.told(
            "object:property-change:accessible-name")) for k in changed)),
            "a changed cell's new name was not told as text")
        renamed = {place(e.source.name) for e in self.told("object:property-change:accessible-name")}
        self.assertEqual(renamed, {place(after[k - 1]) for k in changed}, "names told for unchanged cells")

    def test_every_cell_is_named_row_first_and_the_board_tells_the_state_of_play(self):
        table = self.board.queryTable()
        self.assertEqual((table.nRows, table.nColumns), (11, 11))
        self.assertEqual(self.board.description, "Игра идёт, котик: ряд 6, место 6")
        names = self.names()
        for k, name in enumerate(names, start=1):
            with self.subTest(cell=k):
                self.assertEqual(place(name), ((k - 1) // 11 + 1, (k - 1) % 11 + 1), name)
                child = self.cell(k)
                self.assertEqual(child.getRole(), self.pyatspi.ROLE_PUSH_BUTTON)
                self.assertEqual(table.getAccessibleAt((k - 1) // 11, (k - 1) % 11).name, name)
                action = child.queryAction()
                self.assertEqual([action.getName(i) for i in range(action.nActions)], ["Press"])
        self.assertEqual(names[60], "ряд 6, место 6: котик")
        self.assertEqual([n for n in names if "котик" in n], [names[60]])
        self.assertTrue(3 <= sum(n.endswith(": занято") for n in names) <= 14)

    def test_a_cells_press_action_plays_a_turn(self):
        before = self.names()
        free = next(k for k in range(121, 0, -1) if before[k - 1].endswith(": свободно"))
        self.cell(free).queryAction().doAction(0)
        self.assertTrue(pump(lambda: self.cell(free).name.endswith(": занято")), "the pressed cell was not blocked")
        after = self.names()
        cats = [place(n) for n in after if "котик" in n]
        self.assertEqual(len(cats), 1)
        self.assertNotEqual(cats[0], (6, 6), "the cat did not move")
        self.expect_turn_told(before, after)
        # With the cursor hidden the board has the focus, and tells the played cell first.
        self.assertEqual(self.board.description, "%s: занято. Игра идёт, котик: ряд %d, место %d"
                         % ((before[free - 1].split(":")[0],) + cats[0]))

    def test_table_calls_off_the_board_get_empty_answers(self):
        """Any program on the bus may ask for any row, column or index; the game answers and plays on."""
        from gi.repository import GLib

        table = self.board.queryTable()
        calls = {
            "getRowColumnExtentsAtIndex": 1, "getRowExtentAt": 2, "getColumnExtentAt": 2, "isSelected": 2,
            "getAccessibleAt": 2, "getIndexAt": 2, "getRowAtIndex": 1, "getColumnAtIndex": 1,
            "getRowHeader": 1, "getColumnHeader": 1, "getRowDescription": 1, "getColumnDescription": 1,
            "isRowSelected": 1, "isColumnSelected": 1, "addRowSelection": 1, "addColumnSelection": 1,
            "removeRowSelection": 1, "removeColumnSelection": 1,
        }
        values = [-1, 11, 121, -2**31, 2**31 - 1, 10**6]
        for method, count in calls.items():
            for value in values:
                for arguments in ([(value,)] if count == 1 else [(value, 0), (0, value), (value, value)]):
                    with self.subTest(call=method, arguments=arguments):
                        try:
                            answer = getattr(table, method)(*arguments)
                        except (GLib.Error, RuntimeError):
                            answer = None  # an error answer is an answer
                        self.assertIsNone(self.game.poll(), f"{method}{arguments} ended the game")
                        if method == "getAccessibleAt" and answer is not None:
                            self.assertFalse(CELL_NAME.match(answer.name or ""), f"{method}{arguments} gave a cell")
                        if method in ("isSelected", "isRowSelected", "isColumnSelected") and answer is not None:
                            self.assertFalse(answer)
                        if method == "getRowColumnExtentsAtIndex" and not 0 <= value < 121 and answer and answer[0]:
                            self.assertEqual(answer[3:5], (0, 0), f"{method}{arguments} gave a cell: {answer}")
                        if method in ("getRowExtentAt", "getColumnExtentAt") and answer is not None:
                            self.assertEqual(answer, 0)
        # Still playing, and still answering for the board's own cells.
        self.assertEqual(table.getAccessibleAt(5, 5).name, self.names()[60])
        self.assertEqual(table.getRowColumnExtentsAtIndex(60)[:5], (True, 5, 5, 1, 1))

    def test_each_change_of_a_move_is_told_once_with_its_text(self):
        """One move tells each changed cell's new name once and the state of play once, as text;
        once the game knows what Qt sends, nothing goes out without its text."""
        window = self.xdotool("search", "--sync", "--onlyvisible", "--name", "^Tamrivo$").split()[0]
        self.xdotool("windowfocus", "--sync", window)
        self.xdotool("key", "Home")
        before = self.names()
        free = [k for k in range(111, 122) if before[k - 1].endswith(": свободно")]
        row, column = place(before[free[0] - 1])
        keys = ["Down"] * (row - 6) + (["Right"] * (column - 6) if column > 6 else ["Left"] * (6 - column))
        for move, target in enumerate(free[:2]):
            with self.subTest(move=move + 1):
                self.xdotool("key", "--delay", "20", *keys)
                self.assertTrue(pump(lambda: self.board.getChildAtIndex(target - 1).getState().contains(
                    self.pyatspi.STATE_FOCUSED)), "the cursor did not reach the cell")
                before = self.names()
                self.events.clear()
                # The answer to the cat key comes after everything the move sent: the bus keeps order.
                self.xdotool("key", "Return", "c")
                self.assertTrue(pump(lambda: any(e.any_data.startswith("Котик: ") for e in self.messages())),
                                "the cat key was not answered")
                after = self.names()
                changed = [k for k in range(1, 122) if before[k - 1] != after[k - 1]]
                self.assertIn(target, changed)
                named = [e.any_data for e in self.told("object:property-change:accessible-name")
                         if isinstance(e.any_data, str)]
                for k in changed:
                    self.assertEqual(named.count(after[k - 1]), 1, f"cell {k} told {named}")
                self.assertEqual(len(named), len(changed), f"names told: {named}")
                described = [e.any_data for e in self.messages() if not e.any_data.startswith("Котик: ")]
                cat = next(place(n) for n in after if "котик" in n)
                self.assertEqual(len(described), 1, f"the state of play, once: {described}")
                self.assertTrue(described[0].startswith("Игра идёт, котик: ряд %d, место %d" % cat), described)
                if move > 0:
                    untold = [e.type for e in self.events if e.type.startswith("object:property-change")
                              and not isinstance(e.any_data, str)]
                    self.assertEqual(untold, [], "changes sent without their text")
                keys = ["Right"] if free[1] > free[0] else ["Left"]
                keys *= abs(free[1] - free[0])

    def test_the_board_speaks_russian(self):
        """A screen reader picks its voice by the object's language: the game's words are Russian."""
        from gi.repository import Gio, GLib

        session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                    GLib.VariantType("(s)"), 0, 5000, None).unpack()[0]
        bus = Gio.DBusConnection.new_for_address_sync(
            address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)
        messages = 0  # the locale of the program's words
        locale = bus.call_sync(self.board.get_application().app.bus_name, "/org/a11y/atspi/accessible/root",
                               "org.a11y.atspi.Application", "GetLocale", GLib.Variant("(u)", (messages,)),
                               GLib.VariantType("(s)"), 0, 5000, None).unpack()[0]
        self.assertTrue(locale.startswith("ru"), locale)

    def xdotool(self, *arguments):
        return subprocess.run(["xdotool", *arguments], env=dict(os.environ, DISPLAY=self.server.display),
                              capture_output=True, text=True, timeout=20, check=True).stdout

    def test_the_keyboard_moves_the_focus_and_plays_a_turn(self):
        window = self.xdotool("search", "--sync", "--onlyvisible", "--name", "^Tamrivo$").split()[0]
        self.xdotool("windowfocus", "--sync", window)
        before = self.names()
        focused = lambda: [e.source.name for e in self.told("object:state-changed:focused") if e.detail1]

        self.xdotool("key", "Right")
        self.assertTrue(pump(lambda: focused()[-1:] == [before[60]]), f"focus went to {focused()}")
        # A free cell of the bottom row, and the keys that take the cursor there from the centre.
        target = next(k for k in range(111, 122) if before[k - 1].endswith(": свободно"))
        row, column = place(before[target - 1])
        keys = ["Down"] * (row - 6) + (["Right"] * (column - 6) if column > 6 else ["Left"] * (6 - column))
        self.xdotool("key", "--delay", "20", *keys)
        self.assertTrue(pump(lambda: focused()[-1:] == [before[target - 1]]), f"focus went to {focused()[-3:]}")

        self.events.clear()
        self.xdotool("key", "Return")
        self.assertTrue(pump(lambda: self.cell(target).name.endswith(": занято")), "Return did not block the cell")
        after = self.names()
        self.expect_turn_told(before, after)
        # What a reader says last: the state of play, as text, on the focused cell.
        state = self.cell(target).description
        self.assertTrue(state.startswith("Игра идёт, котик: "), state)
        self.assertTrue(pump(lambda: any(e.any_data == state and e.source.name == after[target - 1]
                                         for e in self.messages())),
                        f"the focused cell did not tell the new state of play {state!r}: "
                        f"{[(e.source.name, e.any_data) for e in self.messages()]}")

        self.xdotool("key", "Escape")
        self.assertEqual(self.game.wait(10), 0, "Esc did not end the game")


class OrcaTest(unittest.TestCase):
    """Orca on the private display, and what it says while a move is played with the keyboard."""

    @classmethod
    def setUpClass(cls):
        cls.server = XServer()
        cls.env = dict(os.environ, DISPLAY=cls.server.display)
        cls.folder = tempfile.TemporaryDirectory()
        # Orca writes its log through a terminal, which Python flushes at every line; a file it
        # would hold back until its buffer fills. The test reads the other side as it goes.
        cls.log, cls.terminal = os.openpty()
        os.set_blocking(cls.log, False)
        cls.text = ""
        cls.decoder = codecs.getincrementaldecoder("utf-8")(errors="replace")
        cls.helpers = [subprocess.Popen(["openbox"], env=cls.env, stderr=subprocess.DEVNULL)]
        # A speech server of its own would outlive the test: Orca is left to find none, and logs
        # every utterance all the same.
        # Orca refuses to start while any other Orca of this user runs, which it asks pgrep about
        # (beside another test, or a player's own Orca, it would never say a word): the test's
        # Orca finds a pgrep that knows of none.
        tools = os.path.join(cls.folder.name, "bin")
        os.mkdir(tools)
        with open(os.path.join(tools, "pgrep"), "w") as shim:
            shim.write("#!/bin/sh\nexit 1\n")
        os.chmod(os.path.join(tools, "pgrep"), 0o755)
        cls.helpers.append(subprocess.Popen(["orca", "--debug-file", os.ttyname(cls.terminal), "-u", cls.folder.name],
                                            env=dict(cls.env, SPEECHD_CMD="/bin/false",
                                                     PATH=tools + os.pathsep + cls.env.get("PATH", "/usr/bin:/bin")),
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))

    @classmethod
    def tearDownClass(cls):
        for helper in reversed(cls.helpers):
            helper.terminate()
            try:
                helper.wait(10)
            except subprocess.TimeoutExpired:
                helper.kill()
                helper.wait()
        os.close(cls.terminal)
        os.close(cls.log)
        cls.server.stop()
        cls.folder.cleanup()

    def said(self):
        try:
            # A letter may be split between two reads.
            while chunk := os.read(self.log, 65536):
                type(self).text += self.decoder.decode(chunk)
        except BlockingIOError:
            pass
        return re.findall(r"SPEECH OUTPUT: '([^']*)'", self.text)

    def press_and_hear(self, keys, *words):
        """Presses `keys` and waits until Orca has said each of `words` after them."""
        start = len(self.said())
        subprocess.run(["xdotool", "key", "--delay", "100", *keys], env=self.env, check=True, timeout=30)
        for text in words:
            self.assertTrue(pump(lambda: any(text in line for line in self.said()[start:]), 30),
                            f"Orca did not say {text!r}; it said {self.said()[start:]}")

    def start_game(self, first_words="Игра идёт"):
        """Starts the game once Orca listens, activates its window and waits until Orca has read
        `first_words` of the board; returns the game's process."""
        # Orca says so once it listens; on a busy machine that takes a while.
        self.assertTrue(pump(lambda: any("Screen reader on" in line for line in self.said()), 60),
                        f"Orca did not start; its log ends: {self.text[-1500:]!r}")
        start = len(self.said())
        # Orca reports a screen reader on the bus, so the game joins without being told to.
        env = dict(self.env, QT_QPA_PLATFORM="xcb")
        env.pop("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", None)
        game = subprocess.Popen([GAME], env=env)
        self.addCleanup(lambda: game.poll() is None and game.kill())
        # The window manager gives a new window the focus when it gets round to it; a busy
        # machine is not kept waiting on that.
        subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^Tamrivo$", "windowactivate", "--sync"],
                       env=self.env, check=True, timeout=60, stdout=subprocess.DEVNULL)
        self.assertTrue(pump(lambda: any(first_words in line for line in self.said()[start:]), 60),
                        f"the board's state of play was not read: {self.said()[start:]}")
        return game

    def test_a_player_hears_the_cursor_and_what_a_move_did(self):
        game = self.start_game("Игра идёт, котик: ряд 6, место 6")

        import pyatspi

        board = pyatspi.findDescendant(next(a for a in pyatspi.Registry.getDesktop(0) if a and a.name == "Tamrivo"),
                                       lambda o: o.getRole() == pyatspi.ROLE_TABLE)
        names = [board.getChildAtIndex(i).name for i in range(121)]
        target = next(k for k in range(111, 122) if names[k - 1].endswith(": свободно"))
        row, column = place(names[target - 1])

        self.press_and_hear(["Up"], "ряд 6, место 6: котик")
        self.press_and_hear(["Down"] * (row - 6) + (["Right"] * (column - 6) if column > 6 else ["Left"] * (6 - column)),
                            names[target - 1])
        # The played cell's new name, then where the cat went: what the move did, each once. The
        # cat key's answer, asked once the move is heard, closes what the move said.
        start = len(self.said())
        self.press_and_hear(["Return"], f"ряд {row}, место {column}: занято", "Игра идёт, котик: ряд ")
        self.press_and_hear(["c"], "Котик: ряд ")
        heard = self.said()[start:]
        heard = heard[:next(i for i, line in enumerate(heard) if "Котик: ряд " in line)]
        self.assertEqual(sum(f"ряд {row}, место {column}: занято" in line for line in heard), 1, heard)
        self.assertEqual(sum("Игра идёт, котик: ряд " in line for line in heard), 1, heard)
        self.assertLess(heard.index(next(line for line in heard if ": занято" in line)),
                        heard.index(next(line for line in heard if "Игра идёт" in line)), "the cell comes first")
        # Ended as a session ends it: with Orca listening to the keys, Qt's bridge holds a copy
        # of each key until Orca has answered, and one still held when Esc quits is never freed
        # (which the sanitizer build reports as a leak of Qt's).
        game.terminate()
        self.assertEqual(game.wait(10), 0)


class ActionsHeardOnceTest(OrcaTest):
    """Every action a player can take, heard once through Orca with what it did. Silence and
    repeats are judged only up to the answer of a later key, which Orca writes after them."""

    test_a_player_hears_the_cursor_and_what_a_move_did = None  # OrcaTest's own, run there

    def heard_once(self, act, *phrases, closing=("n", "Котик пойдёт")):
        """Does `act` (keys, or a function), then the closing key; each phrase must have been said
        exactly once in between. Returns what was said."""
        start = len(self.said())
        if callable(act):
            act()
        else:
            subprocess.run(["xdotool", "key", "--delay", "150", *act], env=self.env, check=True, timeout=30)
        # The closing key waits until the action's own answer has been said, so it cannot cut it short.
        # Orca 43 can take some 18 s to answer the first Down in the menu bar.
        self.assertTrue(pump(lambda: all(any(p in line for line in self.said()[start:]) for p in phrases), 60),
                        f"after {act} Orca did not say all of {phrases}: {self.said()[start:]}")
        middle = len(self.said())
        subprocess.run(["xdotool", "key", closing[0]], env=self.env, check=True, timeout=30)
        self.assertTrue(pump(lambda: any(closing[1] in line for line in self.said()[middle:]), 60),
                        f"the closing key was not answered: {self.said()[middle:]}")
        heard = self.said()[start:]
        heard = heard[:len(heard) - next(i for i, line in enumerate(reversed(heard)) if closing[1] in line) - 1]
        for phrase in phrases:
            self.assertEqual(sum(phrase in line for line in heard), 1, f"{phrase!r} after {act}: {heard}")
        return heard

    def in_the_menu_bar(self, key):
        """Alt, then `key` once Orca has read the menu bar, as a listener waits to hear it."""
        def act():
            start = len(self.said())
            subprocess.run(["xdotool", "key", "alt"], env=self.env, check=True, timeout=30)
            self.assertTrue(pump(lambda: any(re.match(r"Игра\b(?! идёт)", line) for line in self.said()[start:]), 60),
                            f"after alt Orca did not read the menu bar: {self.said()[start:]}")
            subprocess.run(["xdotool", "key", key], env=self.env, check=True, timeout=30)
        return act

    def keys_until(self, keys, phrase):
        """Presses `keys` and waits until Orca has said `phrase`; returns what it said."""
        start = len(self.said())
        subprocess.run(["xdotool", "key", "--delay", "150", *keys], env=self.env, check=True, timeout=30)
        self.assertTrue(pump(lambda: any(phrase in line for line in self.said()[start:]), 60),
                        f"after {keys} Orca did not say {phrase!r}: {self.said()[start:]}")
        return self.said()[start:]

    def said_with(self, keys, phrase, words):
        """Presses `keys`; Orca must say `phrase` and, in the same or the next utterance (Orca 43
        says an item in one, Orca 48 in several), the pattern `words`."""
        start = len(self.said())
        self.keys_until(keys, phrase)

        def found():
            lines = self.said()[start:]
            item = next(i for i, line in enumerate(lines) if phrase in line)
            return re.search(words, " ".join(lines[item:item + 3])) is not None
        self.assertTrue(pump(found, 30), f"{phrase!r} without {words!r}: {self.said()[start:]}")

    def board_cells(self):
        import pyatspi

        app = next(a for a in pyatspi.Registry.getDesktop(0) if a and a.name == "Tamrivo")
        board = pyatspi.findDescendant(app, lambda o: o.getRole() == pyatspi.ROLE_TABLE)
        return [board.getChildAtIndex(i) for i in range(121)]

    def free_cell(self):
        cells = self.board_cells()
        return next(c for c in reversed(cells) if c.name.endswith(": свободно"))

    def test_every_action_is_heard_once(self):
        game = self.start_game("Игра идёт, котик: ряд 6, место 6")
        new_game = "Новая игра. Игра идёт"
        # With the cursor shown.
        self.heard_once(["Up"], "ряд 6, место 6: котик")
        self.heard_once(["Home"], "ряд 6, место 6: котик")
        self.heard_once(["F2"], new_game)
        self.said_with(["alt", "Down"], "Заново", "F2")
        self.heard_once(["Return"], new_game)
        self.heard_once(self.in_the_menu_bar("F2"), new_game)
        self.heard_once(["Down"], "ряд 7, место 6: ")  # the keys are back on the board
        self.heard_once(["Up"], "ряд 6, место 6: котик")
        self.heard_once(["alt", "Down", "F2"], new_game)
        self.said_with(["alt", "Right", "Down", "Down"], "Глупый котик", "not checked")
        self.said_with(["Up"], "Умный котик", "(?<!not )checked")
        self.heard_once(["Escape"], "ряд 6, место 6: котик")
        self.heard_once(["g"], "ряд 11:")
        self.heard_once(["c"], "Котик: ряд 6, место 6")
        self.heard_once(["w"], "Выходы.")
        self.heard_once(["3", "Return", "4", "Return"], "ряд 3, место?", "ряд 3, место 4")
        cell = self.free_cell()
        played = cell.name.split(":")[0] + ": занято"
        self.heard_once(lambda: cell.queryAction().doAction(0), played, "Игра идёт")
        # With the cursor hidden: a click, then the same again.
        cell = self.free_cell()
        extents = cell.queryComponent().getExtents(0)
        played = cell.name.split(":")[0] + ": занято"
        self.heard_once(lambda: subprocess.run(["xdotool", "mousemove", str(extents.x + extents.width // 2),
                                                str(extents.y + extents.height // 2), "click", "1"],
                                               env=self.env, check=True, timeout=30), played, "Игра идёт")
        self.heard_once(["F2"], new_game)
        self.heard_once(["alt", "Down", "Return"], new_game)
        self.heard_once(self.in_the_menu_bar("F2"), new_game)
        self.heard_once(["g"], "Чётные ряды")
        cell = self.free_cell()
        played = cell.name.split(":")[0] + ": занято"
        self.heard_once(lambda: cell.queryAction().doAction(0), played, "Игра идёт")
        self.heard_once(["g"], "Новое занятое: " + played.split(":")[0])
        game.terminate()
        self.assertEqual(game.wait(10), 0)


NEIGHBOURS = {  # (row step, column step) by the parity of the row, in the game's order
    "odd": [(0, -1), (0, 1), (-1, -1), (-1, 0), (1, -1), (1, 0)],
    "even": [(0, -1), (0, 1), (-1, 0), (-1, 1), (1, 0), (1, 1)],
}


def neighbours(row, column):
    for dr, dc in NEIGHBOURS["even" if row % 2 == 0 else "odd"]:
        if 1 <= row + dr <= 11 and 1 <= column + dc <= 11:
            yield row + dr, column + dc


def on_edge(cell):
    return cell[0] in (1, 11) or cell[1] in (1, 11)


def smart_steps(blocked, cat):
    """The cat's neighbours of least distance to a free edge cell, in the game's order: where the
    smart cat draws its next step. Worked out here from the board, apart from the game's code."""
    distance = {cell: 1 for cell in ((r, c) for r in range(1, 12) for c in range(1, 12))
                if on_edge(cell) and cell not in blocked}
    frontier = list(distance)
    while frontier:
        following = []
        for cell in frontier:
            for n in neighbours(*cell):
                if n not in blocked and n not in distance:
                    distance[n] = distance[cell] + 1
                    following.append(n)
        frontier = following
    rated = [(distance.get(n, 98), n) for n in neighbours(*cat) if n not in blocked]
    least = min(rating for rating, _ in rated)
    return [n for rating, n in rated if rating == least]


def ways_out(blocked, cat):
    """(free edge cells the cat can reach, how many are nearest, the moves to them, shortest routes)."""
    moves, routes, frontier = {cat: 0}, {cat: 1}, [cat]
    while frontier:
        following = []
        for cell in frontier:
            if on_edge(cell):
                continue  # the cat is out from there
            for n in neighbours(*cell):
                if n in blocked:
                    continue
                if n not in moves:
                    moves[n], routes[n] = moves[cell] + 1, 0
                    following.append(n)
                if moves[n] == moves[cell] + 1:
                    routes[n] += routes[cell]
        frontier = following
    exits = [cell for cell in moves if on_edge(cell) and cell != cat]
    if not exits:
        return None
    nearest = min(moves[cell] for cell in exits)
    closest = [cell for cell in exits if moves[cell] == nearest]
    return len(exits), len(closest), nearest, sum(routes[cell] for cell in closest)


SIDE = r"(слева|справа|вверху слева|вверху справа|внизу слева|внизу справа), (?:ряд (\d+), )?место (\d+)"


def heard_cells(text, cat):
    """The cells named by side, row and place; a cell of the cat's own row is named by its place alone."""
    return [(int(row) if row else cat[0], int(column)) for _, row, column in re.findall(SIDE, text)]


class PlayByEarTest(OrcaTest):
    """Whole games played from Orca's speech alone: keys in, speech out. The player asks where
    the cat will step, how many ways out it has, hears the warning one move from the edge, and
    jumps the cursor to the place it chose by typing the row and the place."""

    test_a_player_hears_the_cursor_and_what_a_move_did = None  # OrcaTest's own, run there

    def key_and_hear(self, keys, until, seconds=60):
        """Presses `keys` and returns what Orca said up to the first utterance that `until` accepts."""
        start = len(self.said())
        subprocess.run(["xdotool", "key", "--delay", "60", *keys], env=self.env, check=True, timeout=30)
        found = []

        def heard():
            lines = self.said()[start:]
            found[:] = lines
            return any(until(line) for line in lines)
        self.assertTrue(pump(heard, seconds), f"after {keys} Orca said only {found}")
        return found

    def board_now(self):
        """The blocked places and the cat's, read over AT-SPI, which the player never does."""
        names = [self.board.getChildAtIndex(i).name for i in range(121)]
        cats = [place(n) for n in names if "котик" in n]
        self.assertEqual(len(cats), 1, names)
        return {place(n) for n in names if n.endswith(": занято")}, cats[0]

    def plan(self, cat, warned):
        """Asks the cat's next step and its ways out, checks both against the board, and returns
        the cells to try blocking, best first, and whether the cat was walled in."""
        blocked, real_cat = self.board_now()
        self.assertEqual(real_cat, cat, "the cat was heard elsewhere")
        self.assertEqual(warned, not on_edge(cat) and any(on_edge(n) and n not in blocked for n in neighbours(*cat)),
                         "the warning one move from the edge")
        step = next(line for line in self.key_and_hear(["n"], lambda line: line.startswith("Котик "))
                    if line.startswith("Котик "))
        out = next(line for line in self.key_and_hear(["w"], lambda line: line.startswith(("Выход", "Котик на краю")))
                   if line.startswith(("Выход", "Котик на краю")))
        if on_edge(cat):
            # Lost whatever is blocked: any free cell will do, found by trying the cat's
            # neighbours and then the board, each refused with "занято" while it is not free.
            self.assertIn("на краю", step)
            self.assertIn("на краю", out)
            return list(neighbours(*cat)) + [(r, c) for r in range(1, 12) for c in range(1, 12)], False
        # What was heard is the board: the same plan made from the board directly blocks the same cell.
        self.assertEqual(heard_cells(step, cat), smart_steps(blocked, cat), step)
        counted = ways_out(blocked, cat)
        if counted is None:
            self.assertEqual(out, "Выходов нет: котик заперт")
        else:
            self.assertEqual([int(n) for n in re.findall(r"\d+", out)], list(counted), out)
        # The plan: block where the cat steps next; walled in, that only shrinks its pocket.
        return heard_cells(step, cat)[:1], counted is None

    def play_games(self, games):
        """Plays `games` games; returns how many were won and how many turns they took."""
        wins = turns = 0
        cat, warned = (6, 6), False
        for _ in range(games):
            walled_in = False
            for _turn in range(70):
                targets, walled = self.plan(cat, warned)
                walled_in = walled_in or walled
                for row, column in targets:
                    if (row, column) == cat:
                        continue
                    self.key_and_hear([*str(row), "Return", *str(column), "Return"],
                                      lambda line: line.startswith(f"ряд {row}, место {column}:"))
                    said = self.key_and_hear(["Return"], lambda line: "Игра идёт" in line or "игра окончена" in line
                                             or line.strip(" .") == "занято")
                    if not any(line.strip(" .") == "занято" for line in said):
                        break
                turns += 1
                end = next((line for line in said if "игра окончена" in line), None)
                if end is not None:
                    self.assertIn("Новая игра: F2 или Ввод", end, "the end says how to go on")
                    if walled_in:
                        self.assertIn("пойман", end, "a walled-in cat got out")
                    wins += "пойман" in end
                    said = self.key_and_hear(["Return"], lambda line: "Новая игра. Игра идёт" in line)
                    cat, warned = (6, 6), False
                    break
                state = next(line for line in said if "Игра идёт" in line)
                cat = tuple(int(n) for n in re.search(r"котик: ряд (\d+), место (\d+)", state).groups())
                warned = "в шаге от края" in state
            else:
                self.fail("a game did not end in 70 turns")
        return wins, turns

    def test_games_won_by_ear(self):
        game = self.start_game()
        import pyatspi

        self.board = pyatspi.findDescendant(next(a for a in pyatspi.Registry.getDesktop(0) if a and a.name == "Tamrivo"),
                                            lambda o: o.getRole() == pyatspi.ROLE_TABLE)
        smart = self.play_games(3)
        # The random cat, chosen from the menu by keys as a listener would.
        self.key_and_hear(["alt"], lambda line: re.match(r"Игра\b(?! идёт)", line) is not None)
        self.key_and_hear(["Right", "Down"], lambda line: "Умный котик" in line)
        self.key_and_hear(["Down"], lambda line: "Глупый котик" in line)
        # A listener asks nothing before the focus is back on the board: Orca's reading of the
        # newly focused cell would cut the answer short.
        self.key_and_hear(["Return"], lambda line: re.search(r"ряд \d+, место \d+", line) is not None)
        random = self.play_games(3)
        # Every turn's plan was checked to be the one the board itself gives, so the same strategy
        # reading the board directly wins exactly these games.
        print(f"won by ear: {smart[0]} of 3 against the smart cat ({smart[1]} turns), {random[0]} of 3 against "
              f"the random cat ({random[1]} turns); the same plan read from the board: the same moves and wins",
              file=sys.stderr)
        game.terminate()
        self.assertEqual(game.wait(10), 0)


class AltTest(OrcaTest):
    """With Orca listening to the keys, Alt opens the menus every time: the copies of Alt that
    Qt's AT-SPI bridge posts once Orca has seen the key must not close them again."""

    test_a_player_hears_the_cursor_and_what_a_move_did = None  # OrcaTest's own, run there

    def test_alt_opens_the_menus_every_time(self):
        game = self.start_game()
        menu = re.compile(r"Игра\b(?! идёт)")
        opened = 0
        for attempt in range(50):
            start = len(self.said())
            subprocess.run(["xdotool", "key", "Up" if attempt % 2 else "Down"], env=self.env, check=True, timeout=30)
            self.assertTrue(pump(lambda: any("ряд " in line for line in self.said()[start:]), 30),
                            f"try {attempt + 1}: the cursor was not read: {self.said()[start:]}")
            start = len(self.said())
            subprocess.run(["xdotool", "key", "alt"], env=self.env, check=True, timeout=30)
            self.assertTrue(pump(lambda: any(menu.match(line) for line in self.said()[start:]), 30),
                            f"try {attempt + 1}: the menu was not read: {self.said()[start:]}")
            # Taken back, the focus would land on the board's cell within a few tens of milliseconds.
            back = pump(lambda: any("ряд " in line for line in self.said()[start:]), 1.0)
            opened += not back
            start = len(self.said())
            subprocess.run(["xdotool", "key", "alt" if not back else "Down"], env=self.env, check=True, timeout=30)
            pump(lambda: any("ряд " in line for line in self.said()[start:]), 5)
        self.assertEqual(opened, 50, "Alt left the menus at once")
        game.terminate()
        self.assertEqual(game.wait(10), 0)


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    if not os.environ.get(ON_PRIVATE_BUS):
        sys.exit(start_on_private_bus(sys.argv[1:]))
    GAME = sys.argv[1]
    unittest.main(argv=sys.argv[:1] + sys.argv[2:], verbosity=2, warnings="ignore")
