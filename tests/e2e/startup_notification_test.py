#!/usr/bin/python3
# Startup notification on X11: started with DESKTOP_STARTUP_ID (a space, a quote and a backslash
# in it), as a launcher starts a desktop entry with StartupNotify=true, the program puts the ID on
# its window (_NET_STARTUP_ID) and, once the window is mapped, broadcasts one "remove" message with
# that ID to the root window, where the launcher listens; started without one, it does neither.
import select
import sys
import time

import harness as h
import xharness as x
from Xlib import X

# A space, a quote and a backslash, which the message must escape, and a launcher's time stamp.
STARTUP_ID = 'corvantis-e2e "launch" 7\\9_TIME4242'
MESSAGE_BEGIN, MESSAGE_MORE = "_NET_STARTUP_INFO_BEGIN", "_NET_STARTUP_INFO"
# After the first frame, how long to listen for a message that should not come.
QUIET_SECONDS = 1


def parse_message(text):
    """A startup-notification message as (kind, {key: value}): `kind: KEY=value ...`, where a
    backslash escapes the next character and double quotes enclose spaces."""
    kind, _, rest = text.partition(": ")
    fields, key, value, in_key, quoted, escaped = {}, "", "", True, False, False
    for c in rest + " ":
        if escaped:
            value, escaped = value + c, False
        elif c == "\\" and not in_key:
            escaped = True
        elif c == '"' and not in_key:
            quoted = not quoted
        elif c == "=" and in_key:
            in_key = False
        elif c == " " and not quoted:
            if key:
                fields[key] = value
            key, value, in_key = "", "", True
        elif in_key:
            key += c
        else:
            value += c
    return kind, fields


class RootListener:
    """The startup-notification messages broadcast to the root window, assembled from their
    20-byte pieces by sending window, as a launcher receives them; and, in the same stream, in the
    server's order, the top-level windows mapped."""

    def __init__(self, display_name):
        self.d = x.connect(display_name)
        self.d.screen().root.change_attributes(
            event_mask=X.PropertyChangeMask | X.SubstructureNotifyMask)
        self.d.sync()
        self.begin = self.d.intern_atom(MESSAGE_BEGIN)
        self.more = self.d.intern_atom(MESSAGE_MORE)
        self.pieces = {}
        self.mapped = set()
        self.messages = []  # (text, the top-level windows mapped before it)

    def listen(self, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if not self.d.pending_events():
                select.select([self.d.fileno()], [], [], max(deadline - time.monotonic(), 0))
                if not self.d.pending_events():
                    continue
            event = self.d.next_event()
            if event.type == X.MapNotify:
                self.mapped.add(event.window.id)
            if event.type != X.ClientMessage or event.client_type not in (self.begin, self.more):
                continue
            sender = event.window.id
            if event.client_type == self.begin:
                self.pieces[sender] = b""
            self.pieces[sender] = self.pieces.get(sender, b"") + bytes(event.data[1])
            if b"\0" in self.pieces[sender]:
                text = self.pieces.pop(sender).split(b"\0")[0].decode()
                self.messages.append((text, set(self.mapped)))


def started(options, startup_id):
    """The program started with `startup_id` in its environment (None: not set), listened to from
    before its start until its first frame and a little after; Escape ends it."""
    with x.program_in_xvfb([options.program], env_changes={"DESKTOP_STARTUP_ID": startup_id},
                           started=False) as run:
        listener = RootListener(run.name)
        run.start()
        listener.listen(QUIET_SECONDS)
        d, window = run.d, run.window
        prop = window.get_full_property(d.intern_atom("_NET_STARTUP_ID"),
                                        d.intern_atom("UTF8_STRING"))
        x.press_escape(run.name, window)
        h.expect_clean_exit(run.program, "Escape")
        return listener.messages, prop and bytes(prop.value).decode(), window.id


def with_id(options):
    messages, window_id, window = started(options, STARTUP_ID)
    print(f"messages: {messages}; _NET_STARTUP_ID {window_id!r}")
    h.check(window_id == STARTUP_ID, f"_NET_STARTUP_ID is {window_id!r}, not {STARTUP_ID!r}")
    h.check(len(messages) == 1, f"{len(messages)} startup messages, not one")
    text, mapped_before = messages[0]
    kind, fields = parse_message(text)
    h.check((kind, fields) == ("remove", {"ID": STARTUP_ID}),
            f"the message {text!r} reads as {kind} {fields}")
    h.check(window in mapped_before, "the remove message came before the window was mapped")


def without_id(options):
    messages, window_id, _ = started(options, None)
    h.check(window_id is None, f"_NET_STARTUP_ID {window_id!r} with no DESKTOP_STARTUP_ID")
    h.check(not messages, f"startup messages with no DESKTOP_STARTUP_ID: {messages}")


CASES = {"startup_notification": with_id, "startup_notification_none": without_id}

if __name__ == "__main__":
    sys.exit(h.run_cases(CASES, "Startup notification on X11.", seconds=30))
