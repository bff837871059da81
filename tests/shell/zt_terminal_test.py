#!/usr/bin/python3
# zt_main with standard input a pipe or a pseudo-terminal and no script:
# what it prints, what it runs, the settings file it leaves (its bytes
# before and after) and the terminal settings it restores.  One case per run:
#     zt_terminal_test.py PROGRAM CASE
import os
import pty
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import time

PROMPT = "Command: "


def fail(msg):
    print("FAIL: " + msg)
    sys.exit(1)


def expect_equal(what, got, want):
    if got != want:
        fail("%s\n--- expected ---\n%r\n--- got ---\n%r" % (what, want, got))


class Run:
    """A fresh folder holding the program (its settings file lives beside it)."""

    def __init__(self, program):
        self.dir = tempfile.mkdtemp(prefix="zt_term_")
        self.program = os.path.join(self.dir, os.path.basename(program))
        shutil.copy(program, self.program)
        self.env = dict(os.environ, ZT_BACKEND="headless",
                        ZT_CONSOLE_LOG=os.path.join(self.dir, "console.log"))
        self.env.pop("DISPLAY", None)
        self.env.pop("ZT_SCRIPT", None)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def piped(self, data, timeout=120):
        p = subprocess.run([self.program], input=data, cwd=self.dir, env=self.env,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
        if p.returncode != 0:
            fail("exit status %d\n%s" % (p.returncode, p.stderr.decode(errors="replace")))
        return p.stdout.decode(errors="replace")

    def settings_written(self):
        ini = self.read("Zento.ini").decode(errors="replace")
        if "[Stuff]" not in ini or "WindowMaximized=" not in ini:
            fail("settings not written at the end of input:\n" + ini)

    def done(self):
        shutil.rmtree(self.dir, ignore_errors=True)


# ---------------------------------------------------------------------------
# Pipes


def case_pipe_runs_every_line(run):
    # Three commands; the point and the numbers are answers read from the
    # lines after their commands; the input ends inside the last prompt.
    out = run.piped(b"PlaceTarget\n5,6,0\nNumUndo\n3\n2\nNumUndo\n")
    want = ("Command: PlaceTarget\n"
            "Choose a point: 5,6,0\n"
            "Command: NumUndo\n"
            "Number of undos (0 to disable undo) <5>: 3\n"
            "Number of redos <5>: 2\n"
            "Command: NumUndo\n"
            "Number of undos (0 to disable undo) <3>: \n"
            "Command: \n")
    expect_equal("standard output", out, want)
    # The console log is the same session (the terminal's last line end
    # is not the console's).
    expect_equal("console log", run.read("console.log").decode(), want[:-1])
    run.settings_written()
    # The new target is where the view looks from now on.
    out = run.piped(b"PlaceTarget\n5,6,0\nViewInfo\n")
    if "target  x 5.000000  y 6.000000  z 0.000000\n" not in out:
        fail("the point answer did not move the target:\n" + out)


def case_pipe_message_during_prompt(run):
    # Two words on one line: the second command's message is printed while
    # the prompt shows; it starts a line of its own and the prompt follows.
    out = run.piped(b"Foo Bar\nNumUndo\n")
    want = ("Command: Foo\n"
            "Bar\n"
            "Unknown Command: Foo\n"
            "Command: \n"
            "Unknown Command: Bar\n"
            "Command: NumUndo\n"
            "Number of undos (0 to disable undo) <5>: \n"
            "Command: \n")
    expect_equal("standard output", out, want)


def case_pipe_file_dialog(run):
    with open(run.path("cmds.txt"), "w") as f:
        f.write("NumUndo 4 3\n")
    os.mkdir(run.path("folder.txt"))
    out = run.piped(b"ReadCommandFile\nnosuch.txt\nfolder.txt\ncmds.txt\nNumUndo\n\n\nReadCommandFile\n")
    ask = "Read Command File (an empty line or the end of input cancels): "
    want = ("Command: ReadCommandFile\n" +
            ask + "nosuch.txt\n" +
            'Cannot open "%s": No such file or directory\n' % run.path("nosuch.txt") +
            ask + "folder.txt\n" +
            'Cannot open "%s": Is a directory\n' % run.path("folder.txt") +
            ask + "cmds.txt\n")
    if not out.startswith(want):
        fail("file dialog at a pipe:\n--- expected start ---\n%s\n--- got ---\n%s" % (want, out))
    # The file ran (the defaults of the next NumUndo are its answers) and
    # the end of input cancels the last dialog.
    for line in ("Number of undos (0 to disable undo) <4>: \n", "Number of redos <3>: \n"):
        if line not in out:
            fail("the command file did not run:\n" + out)
    if not out.endswith(ask + "\nCommand: \n"):
        fail("the end of input did not cancel the dialog:\n" + out)
    # An empty line cancels too, and the next line is a command again.
    out = run.piped(b"ReadCommandFile\n\nNumUndo\n")
    if not out.startswith("Command: ReadCommandFile\n" + ask + "\nCommand: NumUndo\n"):
        fail("an empty line did not cancel the dialog:\n" + out)


def case_pipe_long_line(run):
    # A 1 MB line is cut to one console line at once; the line after it runs.
    out = run.piped(b"x" * (1 << 20) + b"\nNumUndo\n", timeout=60)
    lines = out.split("\n")
    if not lines[0].startswith(PROMPT + "x") or len(lines[0]) > 256:
        fail("the long line was not cut to a console line: %d characters" % len(lines[0]))
    if "Command: NumUndo" not in lines:
        fail("the line after the long one did not run:\n" + out[-500:])


def case_pipe_command_file_nesting(run):
    # A file that reads itself twice: files nest 8 deep, so 1 + 2 + ... + 128
    # reads run (each running Foo once) and the 256 reads at depth 9 are
    # refused; then the typed Exit ends the program.
    run.write("self.txt", b"ReadCommandFile self.txt\nReadCommandFile self.txt\nFoo\n")
    out = run.piped(b"ReadCommandFile self.txt\nExit\n", timeout=60)
    refused = "Couldn't read file named self.txt: command files nest at most 8 deep\n"
    expect_equal("refused reads", out.count(refused), 256)
    expect_equal("commands run from the files", out.count("Unknown Command: Foo\n"), 255)


def case_pipe_big_command_file(run):
    # A 1 MB file that reads itself and then exits: Exit runs as soon as its
    # turn comes, not after the copies the reads queued.
    run.write("big.txt", b"ReadCommandFile big.txt\nExit\n" + b"x\n" * (1 << 19))
    out = run.piped(b"ReadCommandFile big.txt\n", timeout=60)
    if "Unknown Command: x" in out:
        fail("the file's lines ran before its Exit:\n" + out[:500])
    run.settings_written()


# ---------------------------------------------------------------------------
# The settings file beside the program, before and after a run that exits


WINDOW_SIZE = rb"WindowSize=-?\d+,-?\d+,-?\d+,-?\d+"
# The point display settings, written at shutdown after the window's.
DISPLAY_KEYS = rb"ShowControlPolygon=[yn]%(eol)sControlPolygonDash=-?\d+%(eol)s"


def case_settings_lines_kept(run):
    # Comments, mixed line ends, a NUL byte, junk, bytes that are no text
    # and a last line without a line end: only the keys written at exit
    # are new; every other byte stays.
    before = (b"; my notes\r\n[Stuff]\r\nWindowMaximized=n\nConsoleHeight=6\r\n"
              b"junk line\x00with nul\r\n\r\n[Other]\nkey=\x01\x02binary\xff\nlast line no newline")
    run.write("Zento.ini", before)
    run.piped(b"Exit\n")
    after = run.read("Zento.ini")
    at = before.index(b"\r\n\r\n[Other]") + 2
    want = (re.escape(before[:at]) + WINDOW_SIZE + b"\r\n" + DISPLAY_KEYS % {b"eol": b"\r\n"} +
            re.escape(before[at:]))
    if not re.fullmatch(want, after, re.S):
        fail("settings file changed beyond the keys written at exit:\n%r\n%r" % (before, after))


def case_settings_too_large_untouched(run):
    # Larger than the reader takes: left byte for byte, with a message.
    before = b"[Stuff]\nWindowMaximized=n\n" + b"x" * (17 << 20) + b"\n[Other]\nkey=1\n"
    run.write("Zento.ini", before)
    p = subprocess.run([run.program], input=b"Exit\n", cwd=run.dir, env=run.env,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    expect_equal("exit status", p.returncode, 0)
    if run.read("Zento.ini") != before:
        fail("a settings file the program cannot read whole was rewritten")
    if b"Settings file " not in p.stderr or b"left as it is" not in p.stderr:
        fail("no message about the settings file left as it is: %r" % p.stderr[-300:])


def case_settings_through_symlink(run):
    # The file is a link: the writer writes its target, keeps its mode and
    # leaves the link a link.
    os.mkdir(run.path("conf"))
    run.write("conf/real.ini", b"[Stuff]\nConsoleHeight=5\n")
    os.chmod(run.path("conf/real.ini"), 0o600)
    os.symlink("conf/real.ini", run.path("Zento.ini"))
    run.piped(b"Exit\n")
    if not os.path.islink(run.path("Zento.ini")):
        fail("the settings link was replaced by a file")
    after = run.read("conf/real.ini")
    if not re.fullmatch(rb"\[Stuff\]\nConsoleHeight=5\n" + WINDOW_SIZE + rb"\nWindowMaximized=y\n" +
                        DISPLAY_KEYS % {b"eol": b"\n"}, after):
        fail("the link's target was not written as expected: %r" % after)
    expect_equal("mode of the target", oct(os.stat(run.path("conf/real.ini")).st_mode & 0o777), oct(0o600))


def case_settings_many_sections(run):
    # 100,000 sections are read and kept (the time is the benchmark's).
    before = b"".join(b"[S%d]\r\nk=%d\r\n" % (i, i) for i in range(100000))
    run.write("Zento.ini", before)
    out = run.piped(b"Exit\n", timeout=100)
    after = run.read("Zento.ini")
    if not after.startswith(before) or b"[Stuff]" not in after[len(before):]:
        fail("the sections were not kept:\n" + out)


# ---------------------------------------------------------------------------
# A pseudo-terminal


class Tty:
    def __init__(self, run):
        self.master, self.slave = pty.openpty()
        self.before = termios.tcgetattr(self.slave)
        self.proc = subprocess.Popen([run.program], cwd=run.dir, env=run.env, stdin=self.slave,
                                     stdout=self.slave, stderr=self.slave, start_new_session=True)
        self.out = b""

    def read_until(self, text, timeout=60):
        end = time.time() + timeout
        want = text.encode()
        while want not in self.out:
            left = end - time.time()
            if left <= 0:
                fail("no %r from the terminal; got %r" % (text, self.out))
            r, _, _ = select.select([self.master], [], [], left)
            if r:
                try:
                    self.out += os.read(self.master, 65536)
                except OSError:
                    fail("terminal closed before %r; got %r" % (text, self.out))
        i = self.out.index(want) + len(want)
        got, self.out = self.out[:i], self.out[i:]
        return got.decode(errors="replace")

    def type(self, text):
        os.write(self.master, text.encode())

    def wait(self):
        try:
            return self.proc.wait(timeout=60)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            fail("the program did not end")

    def restored(self):
        after = termios.tcgetattr(self.slave)
        expect_equal("terminal settings after exit", after, self.before)


def case_tty_echo_once(run):
    t = Tty(run)
    expect_equal("first prompt", t.read_until(PROMPT), PROMPT)
    if termios.tcgetattr(t.slave)[3] & termios.ECHO:
        fail("the terminal's own echo is still on while the program runs")
    t.type("Foo\n")
    expect_equal("one typed word", t.read_until("\r\n" + PROMPT), "Foo\r\nUnknown Command: Foo\r\n" + PROMPT)
    t.type("Foo Bar\n")
    expect_equal("a message during a prompt",
                 t.read_until("Bar\r\n" + PROMPT),
                 "Foo\r\nBar\r\nUnknown Command: Foo\r\n" + PROMPT + "\r\nUnknown Command: Bar\r\n" + PROMPT)
    t.type("\x04")  # the end of input
    expect_equal("exit status", t.wait(), 0)
    t.restored()
    run.settings_written()


def signal_case(sig):
    def case(run):
        t = Tty(run)
        t.read_until(PROMPT)
        t.proc.send_signal(sig)
        expect_equal("exit status", t.wait(), -sig)
        t.restored()
    return case


CASES = {
    "pipe_runs_every_line": case_pipe_runs_every_line,
    "pipe_message_during_prompt": case_pipe_message_during_prompt,
    "pipe_file_dialog": case_pipe_file_dialog,
    "pipe_long_line": case_pipe_long_line,
    "pipe_command_file_nesting": case_pipe_command_file_nesting,
    "pipe_big_command_file": case_pipe_big_command_file,
    "settings_lines_kept": case_settings_lines_kept,
    "settings_too_large_untouched": case_settings_too_large_untouched,
    "settings_through_symlink": case_settings_through_symlink,
    "settings_many_sections": case_settings_many_sections,
    "tty_echo_once": case_tty_echo_once,
    "tty_sigint": signal_case(signal.SIGINT),
    "tty_sigterm": signal_case(signal.SIGTERM),
}


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in CASES:
        print("usage: zt_terminal_test.py PROGRAM CASE (%s)" % ", ".join(CASES))
        return 2
    run = Run(sys.argv[1])
    try:
        CASES[sys.argv[2]](run)
    finally:
        run.done()
    print("ok " + sys.argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main())
