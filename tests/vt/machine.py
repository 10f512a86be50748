"""The test machine: the distribution's kernel in QEMU, in VGA text mode, with a
shell on its serial line for commands, a console reader on a second one for
looks at the screen, and QEMU's monitor for keys and pictures. Every wait has a
budget and fails at once when it runs out."""

import errno
import gzip
import os
import re
import shutil
import socket
import struct
import subprocess
import tempfile
import time


class Failure(Exception):
    pass


def read_psf(path):
    """A PSF font's glyph rows (a list of byte strings) and its map, character to glyph."""
    data = gzip.open(path).read() if path.endswith(".gz") else open(path, "rb").read()
    if data[:2] == b"\x36\x04":
        mode, height = data[2], data[3]
        count = 512 if mode & 1 else 256
        glyphs = [data[4 + i * height:4 + (i + 1) * height] for i in range(count)]
        table = data[4 + count * height:]
        mapping, glyph, in_sequence = {}, 0, False
        for (value,) in struct.iter_unpack("<H", table[:len(table) // 2 * 2]):
            if value == 0xFFFF:
                glyph, in_sequence = glyph + 1, False
            elif value == 0xFFFE:
                in_sequence = True
            elif not in_sequence:
                mapping[chr(value)] = glyph
        return glyphs, mapping
    raise Failure("%s: not a PSF1 font" % path)


def accelerators():
    # KVM is asked for only where VEMOLARINTA_VT_KVM=1: on this kind of machine its
    # nested guest hangs before the kernel says a word, while TCG boots in seconds.
    if os.environ.get("VEMOLARINTA_VT_KVM") == "1":
        return ["-accel", "kvm", "-accel", "tcg"]
    return ["-accel", "tcg"]


# The guest's memory, in a file: a saved machine keeps it there beside its
# devices' state (QEMU leaves memory shared with a file out of the state it
# writes), and a machine that goes on from it maps that file privately, so that
# its memory comes in as the guest reads it rather than all at once, and the
# groups running side by side share the pages they do not write.
MEMORY_MB = 128


def memory_file(saved):
    return saved + ".memory"


def copy_memory(source, target):
    """Copies a memory file, its holes (memory never touched) left holes."""
    with open(source, "rb") as src, open(target + ".new", "wb") as dst:
        size = os.fstat(src.fileno()).st_size
        dst.truncate(size)
        offset = 0
        while offset < size:
            try:
                start = os.lseek(src.fileno(), offset, os.SEEK_DATA)
            except OSError as e:
                if e.errno == errno.ENXIO:
                    break
                raise
            end = os.lseek(src.fileno(), start, os.SEEK_HOLE)
            dst.seek(start)
            while start < end:
                sent = os.sendfile(dst.fileno(), src.fileno(), start, end - start)
                if sent == 0:
                    raise Failure("%s ends before its size" % source)
                start += sent
            offset = end
    os.replace(target + ".new", target)


class Machine:
    def __init__(self, kernel, initramfs, disk, log, saved=None, to_save=False):
        """Boots the kernel, or, with `saved`, goes on from the machine saved there
        (the same kernel and initramfs, which the saved memory holds). A machine
        booted, or one that is to be saved again (`to_save`), works on a memory
        file of its own; any other maps the saved memory privately and changes
        nothing of it. The disk, read only, is the one file the machine reads
        after it is saved."""
        self.folder = tempfile.mkdtemp(prefix="vemolarinta-vt-")
        self.log = log
        self.memory = os.path.join(self.folder, "memory")
        if saved and to_save:
            copy_memory(memory_file(saved), self.memory)
        self.own_memory = to_save or not saved
        memory = self.memory if self.own_memory else memory_file(saved)
        # The serial lines (the shell's, and the console reader's) and the monitor
        # on sockets made here: nothing to wait for before they are there.
        self.serial, serial_end = socket.socketpair()
        self.screens, screens_end = socket.socketpair()
        self.monitor, monitor_end = socket.socketpair()
        command = [
            "qemu-system-x86_64", *accelerators(), "-m", "%d" % MEMORY_MB, "-smp", "1",
            "-object", "memory-backend-file,id=memory,size=%dM,mem-path=%s,share=%s"
            % (MEMORY_MB, memory.replace(",", ",,"), "on" if self.own_memory else "off"),
            "-machine", "memory-backend=memory",
            "-vga", "std", "-display", "none", "-no-reboot", "-nic", "none",
            "-kernel", kernel, "-initrd", initramfs,
            "-drive", "file=%s,if=virtio,format=raw,readonly=on" % disk.replace(",", ",,"),
            # nomodeset keeps the console in the VGA's 80x25 text mode; rodata=off
            # spares the check of the kernel's mappings, a fifth of a second under TCG.
            "-append", "console=ttyS0 nomodeset quiet loglevel=1 panic=-1 rodata=off",
            "-chardev", "socket,id=serial,fd=%d" % serial_end.fileno(), "-serial", "chardev:serial",
            "-chardev", "socket,id=screens,fd=%d" % screens_end.fileno(), "-serial", "chardev:screens",
            "-chardev", "socket,id=monitor,fd=%d" % monitor_end.fileno(), "-mon", "chardev=monitor,mode=readline",
        ]
        saved_file = open(saved, "rb") if saved else None
        pass_fds = [serial_end.fileno(), screens_end.fileno(), monitor_end.fileno()]
        if saved_file:
            # Taken once the monitor has said how the state is to be read.
            command += ["-incoming", "defer"]
            pass_fds.append(saved_file.fileno())
        self.qemu = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=log, stderr=log, pass_fds=pass_fds)
        for end in (serial_end, screens_end, monitor_end):
            end.close()
        self.serial_buffer = b""
        self.screens_buffer = b""
        self.monitor_buffer = b""
        # Each console's checksum as last read.
        self.seen = {}
        try:
            self._start(saved, saved_file)
        except Failure:
            self.stop()
            raise
        finally:
            if saved_file:
                saved_file.close()

    def _start(self, saved, saved_file):
        self._read_monitor_prompt(30)
        if saved:
            self.monitor_command("migrate_set_capability x-ignore-shared on")
            answer = self.monitor_command("migrate_incoming fd:%d" % saved_file.fileno())
            if "rror" in answer:
                raise Failure("the saved machine %s cannot be read: %s" % (saved, answer))
            # Reading a saved machine takes a tenth of a second; the budget is many times that.
            # It was saved stopped, and so it comes: then it is let go on.
            deadline = time.monotonic() + 60
            while "VM status: paused\r\n" not in self.monitor_command("info status"):
                if self.qemu.poll() is not None:
                    raise Failure("qemu ended with status %d reading %s" % (self.qemu.returncode, saved))
                if time.monotonic() > deadline:
                    raise Failure("the saved machine %s was not read within 60 s" % saved)
                time.sleep(0.01)
            self.monitor_command("cont")

    def save(self, path):
        """Stops the machine and saves it in `path` and its memory beside it, whole or not at all."""
        if not self.own_memory:
            raise Failure("a machine on saved memory of another is not saved: start it with to_save")
        self.monitor_command("stop")
        # Migration's default limit, 128 MB/s, is made for a network.
        self.monitor_command("migrate_set_parameter max-bandwidth 16G")
        # The memory is in its file: the state leaves it out.
        self.monitor_command("migrate_set_capability x-ignore-shared on")
        # QEMU writes the file itself, through a descriptor passed on the monitor's socket.
        with open(path + ".new", "wb") as saved:
            socket.send_fds(self.monitor, [b"getfd saved\n"], [saved.fileno()])
            answer = self._read_monitor_prompt(30).decode(errors="replace")
        # Detached: without -d the monitor looks at the migration once a second.
        answer += self.monitor_command("migrate -d fd:saved")
        if "rror" in answer or "escriptor" in answer:
            raise Failure("the machine cannot be saved: %s" % answer)
        # Half a megabyte without the memory: a few hundredths of a second; the budget is many times that.
        deadline = time.monotonic() + 60
        while True:
            answer = self.monitor_command("info migrate")
            if "Migration status: completed" in answer:
                break
            if "Migration status: failed" in answer or "Migration status: cancelled" in answer:
                raise Failure("the machine cannot be saved: %s" % answer)
            if time.monotonic() > deadline:
                raise Failure("the machine was not saved within 60 s: %s" % answer)
            time.sleep(0.01)
        # Stopped, the machine writes nothing to its memory: the copy is the saved one.
        copy_memory(self.memory, memory_file(path))
        os.replace(path + ".new", path)

    def _receive(self, sock, attr, left, closed):
        """Adds to the buffer `attr` what `sock` brings within `left` seconds, if anything."""
        sock.settimeout(left)
        try:
            chunk = sock.recv(65536)
        except socket.timeout:
            return
        except OSError as e:
            raise Failure("qemu's socket: %s" % e)
        if not chunk:
            raise Failure(closed)
        setattr(self, attr, getattr(self, attr) + chunk)

    def _read_until(self, sock, attr, marker, budget):
        deadline = time.monotonic() + budget
        while marker not in getattr(self, attr):
            left = deadline - time.monotonic()
            if left <= 0:
                raise Failure("no %r within %d s; got %r" % (marker, budget, getattr(self, attr)[-400:]))
            self._receive(sock, attr, left, "qemu closed its socket")
        data = getattr(self, attr)
        end = data.index(marker) + len(marker)
        setattr(self, attr, data[end:])
        return data[:end]

    def _read_monitor_prompt(self, budget):
        return self._read_until(self.monitor, "monitor_buffer", b"(qemu) ", budget)

    def monitor_command(self, line, budget=30):
        self.monitor.sendall(line.encode() + b"\n")
        return self._read_monitor_prompt(budget).decode(errors="replace")

    def wait_ready(self, budget):
        self._read_until(self.serial, "serial_buffer", b"@@ ready\n", budget)

    def run(self, command, budget=30, check=True):
        """Runs a shell command on the machine: its output, and its status."""
        return self._ask(self.serial, "serial_buffer", command, budget, check)

    def _ask(self, sock, attr, request, budget, check):
        """Sends a line on a serial line whose answers end in "@@ STATUS": the output, and the status."""
        sock.sendall(request.encode() + b"\n")
        deadline = time.monotonic() + budget
        while True:
            found = re.search(rb"(?:^|\n)@@ (\d+)\n", getattr(self, attr))
            if found:
                break
            left = deadline - time.monotonic()
            if left <= 0:
                raise Failure("%r: no answer within %d s; got %r" % (request, budget, getattr(self, attr)[-400:]))
            self._receive(sock, attr, left, "qemu closed its serial line")
        data = getattr(self, attr)
        output = data[:found.start()].decode(errors="replace").replace("\r", "")
        status = int(found.group(1))
        setattr(self, attr, data[found.end():])
        if check and status != 0:
            raise Failure("%r: status %d: %s" % (request, status, output))
        return output, status

    def serve_screens(self):
        """Starts the console reader on the second serial line, where every look
        at a console goes from here on: a look costs the machine no process."""
        self.run("stty -F /dev/ttyS1 raw -echo && (console_text serve < /dev/ttyS1 > /dev/ttyS1 2>&1 &)")
        self._read_until(self.screens, "screens_buffer", b"@@ 0\n", 30)

    def font_state(self, tty):
        """font_state's line for the console `tty`, from the console reader."""
        return self._ask(self.screens, "screens_buffer", "state " + tty, 30, True)[0].strip()

    def key(self, name):
        self.monitor_command("sendkey " + name)

    def _console_text(self, console, arguments=""):
        """The rows of console_text's answer, and its checksum and what follows the rows."""
        output, _ = self._ask(self.screens, "screens_buffer", "%d%s" % (console, arguments), 30, True)
        header, *lines = output.split("\n")
        count, columns, checksum = (int(field) for field in header.split())
        if len(lines) < count:
            raise Failure("console_text %d%s: %d rows, not %d" % (console, arguments, len(lines), count))
        rows = [decode_row(line) for line in lines[:count]]
        if any(len(row) != columns for row in rows):
            raise Failure("console_text %d%s: rows not of %d cells: %r" % (console, arguments, columns, lines[:count]))
        self.seen[console] = checksum
        return rows, checksum, lines[count:]

    def screen(self, console=1):
        """The console's text (the Unicode of each cell, as vcsu has it), as rows."""
        return self._console_text(console)[0]

    def attributes(self, console=1):
        """The console's cells' attributes (the VGA's: background high, foreground low), as rows."""
        rows, _, rest = self._console_text(console, " -a")
        attrs = bytes.fromhex(rest[0])
        return [attrs[r * len(rows[0]):(r + 1) * len(rows[0])] for r in range(len(rows))]

    def wait_screen(self, what, predicate, budget=60, console=1, changed=False):
        """Reads the console until `predicate` holds of its rows. Between reads the
        machine waits for the console to change (at most a second, to look again),
        so a change is seen at once and an unchanged screen costs no reads. With
        `changed` (just after a key that changes the screen) the first read
        already waits for a change from the last one read: a screen that was
        right already costs a second more, never a wrong answer."""
        deadline = time.monotonic() + budget
        if changed and console in self.seen:
            rows, checksum, _ = self._console_text(console, " -w 1000 %d" % self.seen[console])
        else:
            rows, checksum, _ = self._console_text(console)
        while True:
            if predicate(rows):
                return rows
            if time.monotonic() > deadline:
                raise Failure("%s: not within %d s; the screen:\n%s" % (what, budget, "\n".join(rows)))
            rows, checksum, _ = self._console_text(console, " -w 1000 %d" % checksum)

    def wait_for(self, what, command, expected, budget=60):
        """Runs `command` until its output is `expected`."""
        deadline = time.monotonic() + budget
        while True:
            output, _ = self.run(command, check=False)
            if output == expected:
                return
            if time.monotonic() > deadline:
                raise Failure("%s: not within %d s: %r is %r, not %r" % (what, budget, command, output, expected))
            time.sleep(0.05)

    def screenshot(self, name):
        """The VGA's picture: its width, its height and its pixels, three bytes each, row by row."""
        path = os.path.join(self.folder, name + ".ppm")
        if os.path.exists(path):
            os.unlink(path)
        self.monitor_command("screendump " + path)
        data = open(path, "rb").read()
        # One whitespace byte after the maximum, then the pixels, whatever they are.
        header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
        if not header:
            raise Failure("screendump is no PPM")
        width, height = int(header.group(1)), int(header.group(2))
        pixels = data[header.end():]
        if len(pixels) != width * height * 3:
            raise Failure("screendump holds %d bytes of pixels for %dx%d" % (len(pixels), width, height))
        return width, height, pixels

    def stop(self):
        for s in (self.serial, self.screens, self.monitor):
            if s:
                s.close()
        if self.qemu.poll() is None:
            self.qemu.kill()
        self.qemu.wait()
        shutil.rmtree(self.folder, ignore_errors=True)


def decode_row(line):
    """A row as console_text writes it: printable ASCII as itself, other characters
    and runs as "\\HEX;" or "\\HEX*COUNT;"."""
    return re.sub(r"\\([0-9a-f]+)(?:\*(\d+))?;", lambda m: chr(int(m.group(1), 16)) * int(m.group(2) or 1), line)


def cell_matches(picture, row, column, glyph_rows):
    """Whether the cell at `row`, `column` of the picture is drawn with the glyph
    `glyph_rows`: every pixel of the glyph in one colour, every other in another."""
    width, height, pixels = picture
    cell_width, cell_height = width // 80, height // 25
    if cell_height != len(glyph_rows):
        raise Failure("cells of %d rows, glyphs of %d" % (cell_height, len(glyph_rows)))
    on, off = set(), set()
    for y in range(cell_height):
        for x in range(8):
            at = ((row * cell_height + y) * width + column * cell_width + x) * 3
            colour = pixels[at:at + 3]
            (on if glyph_rows[y] & (0x80 >> x) else off).add(colour)
    return len(on) <= 1 and len(off) <= 1 and not (on & off)
