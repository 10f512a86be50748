#!/usr/bin/env python3
"""The program on a real Linux console: the distribution's kernel in QEMU, VGA
text mode, the program on tty1 under a shell with job control.

Under fonts without Cyrillic (the VGA ROM's, console-setup's Lat15) the menu and
the status line are drawn with the Cyrillic font's glyphs, pixel for pixel in
QEMU's picture; after Exit, SIGTERM, a stop and a switch to another console the
user's font, Unicode map and switching mode are there, and after SIGKILL setfont
puts them back; without a fitting font the program runs and names the package at
its end; a second instance on the console says so; with console-setup's keymap
and the packaged one loaded, the PC's chords give the PC's codes.

The machine is booted once ("boot") and saved in CACHE, and saved again for the
chords with console-setup's keymap and the packaged one loaded (and once more
with the one edited for Alt over those), the program started at its menu; each
other group of checks goes on from one of those saved machines in a QEMU of
its own, so the groups run side by side and none sees what another did.

Usage: vt_console_test.py GROUP CACHE PROGRAM KEYMAP PROBE READER SOURCE
GROUP: boot, or one of the groups below.
       vt_console_test.py ahead CACHE
boots the kernel and saves it in CACHE before the build's files exist, so that
"boot" later only adds them.
Exit status 77 where the machine cannot be made or run here."""

import concurrent.futures
import contextlib
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
# The source tree is left as it was: no __pycache__ beside machine.py.
sys.dont_write_bytecode = True
sys.path.insert(0, HERE)
from machine import Failure, Machine, cell_matches, memory_file, read_psf  # noqa: E402

CYRILLIC = "/usr/share/consolefonts/CyrSlav-VGA16.psf.gz"
LATIN_ON_MACHINE = "/usr/share/consolefonts/Lat15-VGA16.psf"


def skip(why):
    print("SKIP:", why)
    sys.exit(77)


class Run:
    def __init__(self, machine, source):
        self.m = machine
        menu = open(os.path.join(source, "doc/screens/menu.txt"), encoding="utf-8").read().split("\n")
        self.menu_top, self.menu_status = menu[0].ljust(80), menu[24].ljust(80)
        self.glyphs, self.mapping = read_psf(CYRILLIC)
        self.checks = 0

    def ok(self, what):
        self.checks += 1
        print("ok:", what, flush=True)

    def state(self):
        return self.m.font_state("/dev/tty1")

    def start(self, command="vemolarinta"):
        self.m.run("echo '%s' > /run/tty1.in" % command)

    def wait_menu(self, what, changed=False):
        self.m.wait_screen(what, lambda rows: rows[0] == self.menu_top and rows[24] == self.menu_status,
                           changed=changed)

    def wait_status(self, what, status):
        """Waits for the status of what tty1 ran last, which its shell writes when it comes."""
        said, _ = self.m.run("until read s < /run/tty1.status; do :; done 2>/dev/null; echo $s", budget=60)
        if said.strip() != str(status):
            raise Failure("%s: the status is %r, not %d" % (what, said.strip(), status))

    def wait_state(self, what, expected):
        # Nothing tells of a font loaded: looked at every 50 ms, without a process.
        deadline = time.monotonic() + 60
        while True:
            now = self.m.font_state("/dev/tty1")
            if now == expected:
                return
            if time.monotonic() > deadline:
                raise Failure("%s: not within 60 s: the console holds %s, not %s" % (what, now, expected))
            time.sleep(0.05)

    def check_glyphs(self, what):
        """The menu bar and the status line, each cell with its character's glyph."""
        picture = self.m.screenshot("menu")
        wrong = []
        for row, text in ((0, self.menu_top), (24, self.menu_status)):
            for column, character in enumerate(text):
                # The cursor's cell, after the status line's text, is left out.
                if row == 24 and column >= len(text.rstrip()):
                    continue
                if not cell_matches(picture, row, column, self.glyphs[self.mapping[character]]):
                    wrong.append("%r at %d,%d" % (character, row, column))
        if wrong:
            raise Failure("%s: cells not drawn with the Cyrillic font's glyphs: %s" % (what, ", ".join(wrong)))
        self.ok(what + ": the menu bar and the status line drawn with the Cyrillic glyphs")

    def exit_by_menu(self):
        for key in ("right", "right", "right", "ret"):
            self.m.key(key)

    def vga_font(self):
        """Under the VGA ROM's font: the glyphs and colours, another console, a
        stop by the user and by SIGSTOP, and Exit."""
        m = self.m
        user = self.state()
        self.start()
        self.wait_menu("the first screen under the VGA ROM's font")
        self.check_glyphs("the VGA ROM's font")
        # The chosen item black on green, the others black on light gray (a blank's
        # foreground shows nowhere, so only its background counts).
        bar = self.m.attributes()[0]
        for column in range(42):
            want = 0x20 if column < 10 else 0x70
            got = bar[column] if self.menu_top[column] != " " else bar[column] & 0xF0
            if got != want:
                raise Failure("the menu bar's colours: %s" % bar[:42].hex())
        self.ok("the menu bar in the VGA's colours")
        program = self.program_state(user)

        m.run("chvt 2")
        user_font = user.split(" map ")[0]
        now = self.state()
        if now.split(" map ")[0] != user_font:
            raise Failure("on another console the font is not the user's: %s, not %s" % (now, user_font))
        self.ok("on another console the user's font")
        m.run("chvt 1")
        self.wait_state("the program's font back on its console", program)
        self.check_glyphs("back from another console")

        m.run("kill -TSTP $(pidof vemolarinta)")
        self.wait_status("stopped", 148)
        if self.state() != user:
            raise Failure("stopped, the console is not the user's: %s, not %s" % (self.state(), user))
        self.ok("stopped: the user's font, map and switching")
        m.run("echo fg > /run/tty1.in")
        self.wait_state("continued: the program's font", program)
        self.wait_menu("continued")
        self.check_glyphs("continued")

        # SIGSTOP gives nothing back, so the continue must not take the program's
        # font for the user's.
        m.run("kill -STOP $(pidof vemolarinta)")
        self.wait_status("stopped by SIGSTOP", 128 + 19)
        m.run("echo fg > /run/tty1.in")
        self.wait_menu("continued after SIGSTOP")
        if self.state() != program:
            raise Failure("continued after SIGSTOP: %s, not the program's %s" % (self.state(), program))

        self.exit_by_menu()
        self.wait_status("Exit", 0)
        if self.state() != user:
            raise Failure("after SIGSTOP, a continue and Exit: %s, not %s" % (self.state(), user))
        self.ok("after SIGSTOP, a continue and Exit: the user's font, map and switching")

    def program_state(self, user):
        """What the console holds while the program runs: its own font, and the switching its own."""
        program = self.state()
        if program.split(" map ")[0] == user.split(" map ")[0] or "switching process" not in program:
            raise Failure("the program's font is not loaded: %s, the user's %s" % (program, user))
        return program

    def signals(self):
        """SIGTERM gives the user's font back; a start on a console out of view
        loads the program's font only when that console is shown."""
        m = self.m
        user = self.state()
        self.start()
        self.wait_menu("started")
        program = self.program_state(user)
        m.run("kill -TERM $(pidof vemolarinta)")
        self.wait_status("SIGTERM", 128 + 15)
        if self.state() != user:
            raise Failure("after SIGTERM: %s, not %s" % (self.state(), user))
        self.ok("after SIGTERM: the user's font, map and switching")

        # Started on a console out of view: the font waits until it is shown.
        m.run("chvt 2")
        self.start()
        self.wait_menu("started out of view")
        hidden = self.state()
        if hidden.split(" map ")[0] != user.split(" map ")[0] or "switching process" not in hidden:
            raise Failure("started out of view, the console holds %s" % hidden)
        m.run("chvt 1")
        self.wait_state("shown at last: the program's font", program)
        self.check_glyphs("started out of view, then shown")
        self.exit_by_menu()
        self.wait_status("Exit after a start out of view", 0)
        if self.state() != user:
            raise Failure("after a start out of view and Exit: %s, not %s" % (self.state(), user))

    def lat15(self):
        """Under console-setup's Lat15: the glyphs, Exit, and SIGKILL and setfont."""
        m = self.m
        m.run("setfont -C /dev/tty1 %s" % LATIN_ON_MACHINE)
        latin = self.state()
        self.start()
        self.wait_menu("the first screen under Lat15")
        self.check_glyphs("console-setup's Lat15 font")
        self.exit_by_menu()
        self.wait_status("Exit under Lat15", 0)
        if self.state() != latin:
            raise Failure("after Exit under Lat15: %s, not %s" % (self.state(), latin))
        self.ok("after Exit under Lat15: the user's font, map and switching")

        # SIGKILL leaves the program's font; setfont (as setupcon does) puts the
        # user's back, and the kernel takes the switching back from the dead.
        self.start()
        self.wait_menu("started under Lat15 again")
        m.run("kill -KILL $(pidof vemolarinta)")
        self.wait_status("SIGKILL", 128 + 9)
        if self.state().split(" switching")[0] == latin.split(" switching")[0]:
            raise Failure("after SIGKILL the program's font was gone before setfont: %s" % self.state())
        m.run("setfont -C /dev/tty1 %s && stty -F /dev/tty1 sane" % LATIN_ON_MACHINE)
        m.run("chvt 2 && chvt 1")
        if self.state() != latin:
            raise Failure("after SIGKILL, setfont and a switch: %s, not %s" % (self.state(), latin))
        self.ok("after SIGKILL: setfont gives the user's font and map back, a switch the switching")

    def missing_font(self):
        """Without console-setup's Cyrillic fonts, under Lat15, the program runs as
        it did, and says why."""
        m = self.m
        m.run("setfont -C /dev/tty1 %s" % LATIN_ON_MACHINE)
        latin = self.state()
        m.run("mkdir -p /run/away && mv /usr/share/consolefonts/CyrSlav-* /run/away/")
        self.start("vemolarinta 2>/run/said")
        m.wait_screen("the first screen without a Cyrillic font", lambda rows: "< Enter >" in rows[24])
        if self.state() != latin:
            raise Failure("without a fitting font the console changed: %s" % self.state())
        self.exit_by_menu()
        self.wait_status("Exit without a fitting font", 0)
        said = m.run("cat /run/said")[0]
        if "apt-get install console-setup-linux" not in said:
            raise Failure("without a fitting font the program said %r" % said)
        self.ok("without a fitting font: the console untouched, and at the end: " + said.strip())

    def second_instance(self):
        """A second instance on the console the first holds, in the background,
        says so and ends; the first then comes to the foreground as it was."""
        m = self.m
        self.start("vemolarinta & i=0; while ! grep -q -e POSIX -e OFDLCK /proc/locks && [ $i -lt 600 ]; do sleep 0.05; "
                   "i=$((i + 1)); done; vemolarinta 2>/run/second; echo $? > /run/second.status; fg")
        self.wait_menu("the first instance in the foreground after the second")
        said, _ = m.run("cat /run/second.status /run/second")
        pid, _ = m.run("pidof vemolarinta")
        if said.split("\n")[0] != "1" or "the terminal is in use by vemolarinta, process %s" % pid.strip() not in said:
            raise Failure("the second instance on tty1 said %r" % said)
        self.exit_by_menu()
        self.wait_status("Exit of the first instance", 0)
        self.ok("a second instance on the console: " + said.split("\n")[1].strip())

    # The PC's chords, as QEMU's sendkey names them, and the codes a PC gives for
    # each: an extended key is 0 and its scan code.
    KEY_CHORDS = [("shift-tab", [0, 15]), ("alt-tab", [0, 165]), ("ctrl-tab", [0, 148]), ("ctrl-ret", [10]),
                  ("ctrl-left", [0, 115]), ("ctrl-right", [0, 116]), ("ctrl-up", [0, 141]), ("ctrl-down", [0, 145])]
    SHIFT_CHORDS = [("shift-f%d" % k, [0, 84 + k - 1 if k <= 10 else 135 + k - 11]) for k in range(1, 13)]
    CTRL_CHORDS = [("ctrl-f%d" % k, [0, 94 + k - 1 if k <= 10 else 137 + k - 11]) for k in range(1, 13)]
    ALT_CHORDS = [("alt-f%d" % k, [0, 104 + k - 1 if k <= 10 else 139 + k - 11]) for k in range(1, 13)]

    def type_keys(self, text):
        for c in text:
            self.m.key(c)

    def to_encryption(self):
        """From the menu on its data item: 17 and 19, the key line, a key."""
        m = self.m
        m.key("ret")
        m.wait_screen("the first prompt", lambda rows: any("Vvedite pervoe chislo:" in r for r in rows), changed=True)
        self.type_keys("17")
        m.key("ret")
        m.wait_screen("the second prompt", lambda rows: any("Vvedite vtoroe chislo:" in r for r in rows), changed=True)
        self.type_keys("19")
        m.key("ret")
        rows = m.wait_screen("the key line", lambda rows: any("n=323," in r for r in rows), changed=True)
        line = next(r for r in rows if "n=323," in r).strip()
        e = int(line.split("e=")[1])
        m.key("spc")
        m.wait_screen("the encryption prompt", lambda rows: "Vvodite vash text dla shifrovaniya:" in rows[9],
                      changed=True)
        return e

    def back_to_menu(self):
        m = self.m
        m.key("esc")
        m.wait_screen("the backdrop after the dialog", lambda rows: "Нажмите" in rows[24], changed=True)
        m.key("spc")
        self.wait_menu("the menu after the dialog", changed=True)

    # The dialog's window, where the cipher numbers run on from row to row: its
    # rows below the prompt and its columns (counted from 0).
    NUMBER_ROWS, NUMBER_COLUMNS = range(10, 15), range(19, 58)

    def numbers(self, rows):
        # The first row starts at the window's third column, as the prompt does.
        return "".join(rows[r][self.NUMBER_COLUMNS.start:self.NUMBER_COLUMNS.stop] for r in self.NUMBER_ROWS).strip()

    def type_chords(self, what, chords):
        """Types the chords, as many to a dialog as its window holds without
        scrolling, and checks after each that the numbers are their cipher numbers."""
        room = len(self.NUMBER_ROWS) * len(self.NUMBER_COLUMNS) - 12
        left = list(chords)
        while left:
            e = self.to_encryption()
            expected = ""
            while left:
                name, codes = left[0]
                more = "".join("%d " % pow(code, e, 323) for code in codes)
                if len(expected + more) > room:
                    break
                left.pop(0)
                self.m.key(name)
                expected += more
                want = expected.rstrip()
                self.m.wait_screen("%s: %s must give %s, so the numbers %s" % (what, name, codes, want),
                                   lambda rows: self.numbers(rows) == want, changed=True)
            self.back_to_menu()
        self.ok("%s: %s give the PC's codes" % (what, ", ".join(name for name, _ in chords)))

    def chords_under(self, what, chords, switch=False):
        """Types the chords to the program, which the machine of the chords was
        saved running, started at its menu under the keymaps (and tty2 made),
        and ends it by Exit; with `switch`, Alt-F2 and Alt-F1 must still switch
        consoles."""
        m = self.m
        # As font_state had it before the program started.
        user = m.run('IFS= read -r s < %s; echo "$s"' % USER_STATE)[0].strip()
        if not user.startswith("font "):
            raise Failure("the machine of the chords holds no font_state line in %s: %r" % (USER_STATE, user))
        self.wait_menu("the first screen under %s" % what)
        self.type_chords(what, chords)
        if switch:
            # The console-switching keys are left as they were.
            m.key("alt-f2")
            m.wait_for("Alt-F2 switches to tty2", ACTIVE_CONSOLE, "tty2")
            m.key("alt-f1")
            m.wait_for("Alt-F1 switches back", ACTIVE_CONSOLE, "tty1")
            self.ok("%s: Alt-F1 and Alt-F2 switch consoles" % what)
            self.wait_menu("back on the program's console")
        # Left from the first item is Exit.
        m.key("left")
        m.key("ret")
        self.wait_status("Exit after the chords", 0)
        if self.state() != user:
            raise Failure("after the chords: %s, not %s" % (self.state(), user))
        self.ok("after the chords and Exit: the user's font, map and switching")

    def chords_keys(self):
        """Tab, Enter and the arrows with their modifiers."""
        self.chords_under("the packaged keymap", self.KEY_CHORDS)

    # The function keys' tables in two halves, a group each, which run side by
    # side: a dozen chords and their waits made a group the longest of its stage.
    def chords_shift_low(self):
        """Shift with F1 to F6."""
        self.chords_under("the packaged keymap", self.SHIFT_CHORDS[:6])

    def chords_shift_high(self):
        """Shift with F7 to F12."""
        self.chords_under("the packaged keymap", self.SHIFT_CHORDS[6:])

    def chords_ctrl_low(self):
        """Ctrl with F1 to F6, and the console-switching keys."""
        self.chords_under("the packaged keymap", self.CTRL_CHORDS[:6], switch=True)

    def chords_ctrl_high(self):
        """Ctrl with F7 to F12."""
        self.chords_under("the packaged keymap", self.CTRL_CHORDS[6:])

    # Alt with the function keys, under the keymap as a user edits it for them.
    ALT_WHAT = "the keymap edited for Alt with the function keys"

    def chords_alt_low(self):
        """Alt with F1 to F6."""
        self.chords_under(self.ALT_WHAT, self.ALT_CHORDS[:6])

    def chords_alt_high(self):
        """Alt with F7 to F12."""
        self.chords_under(self.ALT_WHAT, self.ALT_CHORDS[6:])


# Each group of checks, on a machine of its own that goes on from the booted one.
GROUPS = {
    "vga_font": Run.vga_font,
    "signals": Run.signals,
    "lat15": Run.lat15,
    "missing_font": Run.missing_font,
    "second_instance": Run.second_instance,
    "chords_keys": Run.chords_keys,
    "chords_shift_low": Run.chords_shift_low,
    "chords_shift_high": Run.chords_shift_high,
    "chords_ctrl_low": Run.chords_ctrl_low,
    "chords_ctrl_high": Run.chords_ctrl_high,
    "chords_alt_low": Run.chords_alt_low,
    "chords_alt_high": Run.chords_alt_high,
}
# The groups of the chords go on from a machine with console-setup's keymap
# loaded and the packaged one over it, as a user of a Debian console loads it,
# those of Alt with the function keys with the keymap edited for them over
# those, and the program started at its menu: parsing the maps takes loadkeys a
# second under TCG, and starting the program a quarter, done once, console-setup's
# with the kernel booted ahead and the rest at boot.
ALT = {"chords_alt_low", "chords_alt_high"}
KEYED = {name for name in GROUPS if name.startswith("chords_")} - ALT
# The keymap ckbcomp makes for a PC keyboard, as setupcon loads it, the packaged
# one and the one edited for Alt with the function keys (prepare.sh).
CONSOLE_SETUP_MAP = "/usr/share/keymaps/console-setup.map"
PACKAGED_MAP = "/usr/share/keymaps/vemolarinta.map"
ALT_MAP = "/usr/share/keymaps/vemolarinta-alt.map"
# The console in view, read by the shell itself: no process for each look.
ACTIVE_CONSOLE = "IFS= read -r active < /sys/class/tty/tty0/active; echo \"$active\""
# What font_state said of tty1 before the program started, on the machines of the chords.
USER_STATE = "/run/user.state"


class Unavailable(Exception):
    pass


class Stale(Exception):
    pass


class Files:
    """The machine's files in CACHE, and the build's parts they are made of. A
    saved machine is its devices' state in one file and its memory beside it."""
    def __init__(self, cache, parts):
        self.cache, self.parts = cache, parts
        self.kernel = os.path.join(cache, "vmlinuz")
        self.initramfs = os.path.join(cache, "initramfs.cpio")
        self.disk = os.path.join(cache, "parts.img")
        # The kernel booted, before this build's files, and that one with
        # console-setup's keymap loaded on tty1: kept from one run to the next.
        self.base = os.path.join(cache, "base.machine")
        self.base_keyed = os.path.join(cache, "base-keyed.machine")
        # Each with this build's files and the shell on tty1 started, and for the
        # chords with the keymaps loaded and the program at its menu: made by
        # every run.
        self.saved = os.path.join(cache, "booted.machine")
        self.keyed = os.path.join(cache, "keyed.machine")
        self.alt = os.path.join(cache, "alt.machine")
        self.skipped = os.path.join(cache, "booted.skipped")

    def newer_than(self, path, parts):
        return [part for part in parts if os.path.getmtime(part) > os.path.getmtime(path)]

    def machine(self, log, saved=None, disk=None, to_save=False):
        return Machine(self.kernel, self.initramfs, disk or self.disk, log, saved=saved, to_save=to_save)

    def saved_whole(self, path):
        return os.path.exists(path) and os.path.exists(memory_file(path))


def boot_base(files, log, disk=None, again=False):
    """Boots the kernel and saves it in base.machine, and with console-setup's
    keymap loaded in base-keyed.machine, unless both are newer than all they
    are made of (or `again`)."""
    made_of = [files.kernel, files.initramfs, os.path.join(HERE, "machine.py")]
    if not again and all(files.saved_whole(base) and not files.newer_than(base, made_of)
                         for base in (files.base, files.base_keyed)):
        print("the booted kernel taken from %s" % files.base, flush=True)
        return
    started = time.monotonic()
    try:
        machine = files.machine(log, disk=disk)
    except Failure as e:
        raise Unavailable("qemu cannot run here: %s" % e)
    try:
        # TCG on a busy machine boots in about 7 s; the budget is many times that.
        machine.wait_ready(180)
        print("booted in %.1f s" % (time.monotonic() - started), flush=True)
        machine.save(files.base)
        machine.monitor_command("cont")
        # Parsing the keymap takes loadkeys most of a second under TCG: done here,
        # once, since a kernel booted ahead serves many runs.
        machine.run("loadkeys -C /dev/tty1 %s >/dev/null" % CONSOLE_SETUP_MAP)
        machine.save(files.base_keyed)
    finally:
        machine.stop()


def boot_ahead(files):
    """Boots the kernel and saves it as base.machine, before this build's files
    exist: a test run starts it beside the build. Any trouble is left to
    vt_console.boot, which boots again and says what went wrong."""
    prepared = subprocess.run(["bash", os.path.join(HERE, "prepare.sh"), files.cache])
    if prepared.returncode != 0 or not shutil.which("qemu-system-x86_64"):
        sys.exit(prepared.returncode or 77)
    # The saved machine knows its disk by its size alone; any blank one of that size serves.
    blank = os.path.join(files.cache, "blank.img")
    with open(blank, "wb") as f:
        f.truncate(64 << 20)
    with open(os.path.join(files.cache, "qemu-ahead.log"), "w") as log:
        try:
            boot_base(files, log, disk=blank)
        except (Failure, Unavailable) as e:
            print("FAIL:", e)
            sys.exit(1)


def add_parts(files, base, saved, keymaps, log, source=None):
    """Goes on from `base`, copies this build's files from the disk, starts the
    shell on tty1, loads the keymaps, with `source` starts the program, and saves
    the machine in `saved`."""
    try:
        machine = files.machine(log, saved=base, to_save=True)
    except Failure as e:
        raise Stale("%s cannot be taken (%s)" % (base, e))
    try:
        # Read past the page cache, which may hold the disk the machine booted with.
        size, program_size = (int(field) for field in open(os.path.join(files.cache, "parts.size")).read().split())
        # cpio stops at the archive's end, before the zeros after it.
        machine.run("dd if=/dev/vda iflag=direct bs=1M count=%d 2>/dev/null | (cd / && cpio -i -d -m -u 2>&1)"
                    % ((size >> 20) + 1))
        copied, _ = machine.run("stat -c %s /usr/bin/vemolarinta")
        if int(copied) != program_size:
            raise Failure("the program on the machine is %s bytes, not %d" % (copied.strip(), program_size))
        # A command through the shell on tty1 and its status back: the shell is
        # in its loop when the machine is saved, and its start paid once here.
        machine.run("mkfifo /run/tty1.in /run/tty1.status; setsid -c tty1.sh < /dev/tty1 > /dev/tty1 2>&1 &")
        machine.run("echo true > /run/tty1.in")
        said, _ = machine.run("read s < /run/tty1.status; echo $s")
        if said.strip() != "0":
            raise Failure("the shell on tty1 answered %r" % said)
        for keymap in keymaps:
            machine.run("loadkeys -C /dev/tty1 %s >/dev/null" % keymap)
        machine.serve_screens()
        machine.screen()
        if source:
            # The keyboard switches only to a console that is there, as a getty
            # makes tty2 on a real machine; opening it is enough.
            machine.run(": < /dev/tty2")
            machine.run("font_state /dev/tty1 > %s" % USER_STATE)
            run = Run(machine, source)
            run.start()
            run.wait_menu("the first screen of the program started for the chords")
        machine.save(saved)
    finally:
        machine.stop()


def boot(files, source):
    """Makes the machine's files, boots it (or takes the kernel booted before),
    and saves it with this build's files: with the default keymap, and for the
    chords with console-setup's and the packaged one and with the one for Alt
    over those, the program started: the three side by side."""
    def skip_all(why):
        open(files.skipped, "w").write(why + "\n")
        skip(why)

    if not shutil.which("qemu-system-x86_64"):
        skip_all("qemu-system-x86 is not installed")
    prepared = subprocess.run(["bash", os.path.join(HERE, "prepare.sh"), files.cache, *files.parts],
                              stderr=subprocess.PIPE, text=True)
    sys.stderr.write(prepared.stderr)
    if prepared.returncode == 77:
        said = [line[len("SKIP: "):] for line in prepared.stderr.splitlines() if line.startswith("SKIP: ")]
        skip_all(said[-1] if said else "the test machine cannot be made here")
    if prepared.returncode != 0:
        raise Failure("the test machine could not be made")
    started = time.monotonic()
    with contextlib.ExitStack() as stack:
        logs = [stack.enter_context(open(os.path.join(files.cache, "qemu-boot%s.log" % name), "w"))
                for name in ("", "-keyed", "-alt")]
        for again in (False, True):
            try:
                boot_base(files, logs[0], again=again)
            except Unavailable as e:
                skip_all(str(e))
            with concurrent.futures.ThreadPoolExecutor(3) as pool:
                made = [pool.submit(add_parts, files, files.base, files.saved, [], logs[0]),
                        pool.submit(add_parts, files, files.base_keyed, files.keyed, [PACKAGED_MAP], logs[1], source),
                        pool.submit(add_parts, files, files.base_keyed, files.alt, [PACKAGED_MAP, ALT_MAP], logs[2],
                                    source)]
                try:
                    for future in made:
                        future.result()
                    break
                except Stale as e:
                    if again:
                        raise Failure(str(e))
                    print("%s: booted again" % e, flush=True)
    print("saved with the default keymap and for the chords in %.1f s" % (time.monotonic() - started), flush=True)


def check_group(name, files, source):
    if os.path.exists(files.skipped):
        skip(open(files.skipped).read().strip())
    saved = files.alt if name in ALT else files.keyed if name in KEYED else files.saved
    if not files.saved_whole(saved):
        raise Failure("no saved machine %s: the test vt_console.boot makes it" % saved)
    newer = files.newer_than(saved, [files.kernel, files.initramfs, files.disk, *files.parts])
    if newer:
        raise Failure("%s is newer than the saved machine: the test vt_console.boot makes it again" % newer[0])
    started = time.monotonic()
    with open(os.path.join(files.cache, "qemu-%s.log" % name), "w") as log:
        machine = files.machine(log, saved=saved)
        try:
            run = Run(machine, source)
            GROUPS[name](run)
            print("%d checks in %.1f s" % (run.checks, time.monotonic() - started))
        finally:
            machine.stop()


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "ahead":
        boot_ahead(Files(sys.argv[2], []))
        return
    if len(sys.argv) != 8 or (sys.argv[1] != "boot" and sys.argv[1] not in GROUPS):
        print(__doc__)
        print("Groups:", ", ".join(GROUPS))
        sys.exit(2)
    name, cache, *parts, source = sys.argv[1:]
    files = Files(cache, parts)
    try:
        if name == "boot":
            for stale in (files.saved, files.keyed, files.alt):
                for path in (stale, memory_file(stale)):
                    if os.path.exists(path):
                        os.unlink(path)
            if os.path.exists(files.skipped):
                os.unlink(files.skipped)
            boot(files, source)
        else:
            check_group(name, files, source)
    except Failure as e:
        print("FAIL:", e)
        sys.exit(1)


if __name__ == "__main__":
    main()
