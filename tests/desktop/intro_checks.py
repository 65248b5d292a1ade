"""What the desktop program's end-to-end tests share: the expected closing text and the failure
they report."""

import os

# The closing text as a UTF-8 terminal shows it, one line a line.
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "golden", "closing-text.txt"),
          encoding="utf-8") as golden:
    CLOSING_LINES = golden.read().split("\n")[:17]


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
