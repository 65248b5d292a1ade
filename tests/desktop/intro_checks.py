"""What the desktop program's end-to-end tests share: the expected closing text and the failure
they report."""

import os
import subprocess

# The closing text as a UTF-8 terminal shows it, one line a line: every line of the golden file.
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "golden", "closing-text.txt"),
          encoding="utf-8") as golden:
    CLOSING_LINES = golden.read().splitlines()


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def run_checked(name, case, *arguments):
    """Runs a test case: "ok: NAME" and status 0, or "FAILED: why" and status 1."""
    try:
        case(*arguments)
    except Failure as failure:
        print("FAILED:", failure)
        return 1
    print("ok:", name)
    return 0


def tmux(server, *command):
    """Runs a tmux command on the private server named server; its output."""
    result = subprocess.run(["tmux", "-L", server, "-f", "/dev/null"] + list(command),
                            capture_output=True, timeout=30)
    check(result.returncode == 0, "tmux %s: %s" % (" ".join(command), result.stderr.decode()))
    return result.stdout.decode(errors="replace")
