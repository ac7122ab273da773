# The Wayland wire protocol, as far as the suite speaks it: messages encoded and decoded from a
# signature (u uint, i int, s string, a array, o object, n new id, h fd), a tiny client connection
# with a roundtrip, and a tiny server that hands each client's requests to a handler, for the
# suite's fake compositors.
import contextlib
import os
import socket
import struct
import threading

HEADER = struct.Struct("<II")  # sender object, then size << 16 | opcode
DISPLAY_ID = 1
# wl_display: requests sync and get_registry; events error and delete_id.
DISPLAY_SYNC, DISPLAY_GET_REGISTRY = 0, 1
DISPLAY_ERROR, DISPLAY_DELETE_ID = 0, 1
REGISTRY_BIND, REGISTRY_GLOBAL = 0, 0
CALLBACK_DONE = 0
MAX_FDS = 28  # libwayland's own bound on the descriptors one message carries


class WireError(Exception):
    """The other side broke the protocol, sent a protocol error, or hung up."""


def _padded(data):
    return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)


def encode(sender, opcode, signature="", *values):
    """One message as bytes, and the file descriptors its `h` arguments send beside it."""
    body, fds = b"", []
    for kind, value in zip(signature, values, strict=True):
        if kind in "uon":
            body += struct.pack("<I", value)
        elif kind == "i":
            body += struct.pack("<i", value)
        elif kind == "s":
            body += _padded(value.encode() + b"\0")
        elif kind == "a":
            body += _padded(bytes(value))
        elif kind == "h":
            fds.append(value)
        else:
            raise ValueError(f"no argument type {kind!r}")
    return HEADER.pack(sender, (HEADER.size + len(body)) << 16 | opcode) + body, fds


def decode(signature, body, fds=()):
    """A message body's arguments as a list; `h` arguments are taken in order from `fds`."""
    values, pos, fds = [], 0, list(fds)
    for kind in signature:
        if kind in "uon":
            values.append(struct.unpack_from("<I", body, pos)[0])
            pos += 4
        elif kind == "i":
            values.append(struct.unpack_from("<i", body, pos)[0])
            pos += 4
        elif kind in "sa":
            length = struct.unpack_from("<I", body, pos)[0]
            data = body[pos + 4:pos + 4 + length]
            values.append(data[:-1].decode(errors="replace") if kind == "s" else data)
            pos += 4 + length + (-length % 4)
        elif kind == "h":
            values.append(fds.pop(0))
        else:
            raise ValueError(f"no argument type {kind!r}")
    return values


def split(buffer):
    """The whole messages at the start of `buffer` as (sender, opcode, body), and what is left."""
    messages = []
    while len(buffer) >= HEADER.size:
        sender, word = HEADER.unpack_from(buffer)
        size = word >> 16
        if size < HEADER.size:
            raise WireError(f"a message of {size} bytes")
        if len(buffer) < size:
            break
        messages.append((sender, word & 0xFFFF, buffer[HEADER.size:size]))
        buffer = buffer[size:]
    return messages, buffer


class Connection:
    """One end of a Wayland socket: whole messages sent and received."""

    def __init__(self, sock):
        self.sock = sock
        self.pending = b""
        self.fds = []

    def send(self, *messages):
        """Encoded messages (from `encode`) in one write, their descriptors with it."""
        data = b"".join(m for m, _ in messages)
        fds = [fd for _, message_fds in messages for fd in message_fds]
        if fds:
            socket.send_fds(self.sock, [data], fds)
        else:
            self.sock.sendall(data)

    def receive(self):
        """The messages one read brings in (none when it ends mid-message); WireError when the
        other side hung up. Descriptors that came along wait in self.fds."""
        data, fds, _, _ = socket.recv_fds(self.sock, 65536, MAX_FDS)
        if not data:
            raise WireError("the other side hung up")
        self.fds.extend(fds)
        messages, self.pending = split(self.pending + data)
        return messages

    def close(self):
        for fd in self.fds:
            os.close(fd)
        self.sock.close()


class Client(Connection):
    """A client of a compositor: new ids, the registry's globals, binding, roundtrips."""

    def __init__(self, socket_path, seconds=10):
        sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        sock.settimeout(seconds)
        sock.connect(socket_path)
        super().__init__(sock)
        self.next_id = DISPLAY_ID + 1

    def new_id(self):
        self.next_id += 1
        return self.next_id - 1

    def roundtrip(self):
        """Every event up to the answer of a wl_display.sync; WireError on a protocol error."""
        callback = self.new_id()
        self.send(encode(DISPLAY_ID, DISPLAY_SYNC, "n", callback))
        events = []
        while True:
            for sender, opcode, body in self.receive():
                if sender == DISPLAY_ID and opcode == DISPLAY_ERROR:
                    object_id, code, message = decode("ous", body)
                    raise WireError(f"protocol error {code} on object {object_id}: {message}")
                if sender == callback:
                    return events
                events.append((sender, opcode, body))

    def globals(self):
        """A new registry and the globals it offers: (registry id, {interface: name})."""
        registry = self.new_id()
        self.send(encode(DISPLAY_ID, DISPLAY_GET_REGISTRY, "n", registry))
        offered = {}
        for sender, opcode, body in self.roundtrip():
            if sender == registry and opcode == REGISTRY_GLOBAL:
                name, interface, _ = decode("usu", body)
                offered[interface] = name
        return registry, offered

    def bind(self, registry, name, interface, version):
        new = self.new_id()
        self.send(encode(registry, REGISTRY_BIND, "usun", name, interface, version, new))
        return new


def answer_sync(connection, callback, serial=1):
    """What a compositor sends for wl_display.sync: the callback's done, then its id freed."""
    connection.send(encode(callback, CALLBACK_DONE, "u", serial),
                    encode(DISPLAY_ID, DISPLAY_DELETE_ID, "u", callback))


def send_error(connection, object_id, code, message):
    """A protocol error, after which a compositor hangs up."""
    connection.send(encode(DISPLAY_ID, DISPLAY_ERROR, "ous", object_id, code, message))


class ServerConnection(Connection):
    """A compositor's end of one client's connection, read until the server stops."""

    def __init__(self, sock, stopping, heard):
        super().__init__(sock)
        self.stopping = stopping
        self.heard = heard

    def requests(self):
        """Each request (sender, opcode, body) as it comes, until the client hangs up or the
        server stops."""
        self.sock.settimeout(0.1)
        while not self.stopping.is_set():
            try:
                messages = self.receive()
            except socket.timeout:
                continue
            except (WireError, ConnectionError):
                return
            if messages:
                self.heard.set()
            yield from messages


@contextlib.contextmanager
def serving(socket_path, handler):
    """A compositor listening at `socket_path` for the block: each client, one after another, is
    handed to `handler(connection)` as a ServerConnection, closed when the handler returns.
    Yields an Event set once a client has sent a request: it is waiting on this server."""
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(socket_path)
    listener.listen(1)
    listener.settimeout(0.1)
    stopping, heard = threading.Event(), threading.Event()

    def serve():
        while not stopping.is_set():
            try:
                client, _ = listener.accept()
            except socket.timeout:
                continue
            connection = ServerConnection(client, stopping, heard)
            try:
                handler(connection)
            finally:
                connection.close()

    thread = threading.Thread(target=serve, daemon=True)
    thread.start()
    try:
        yield heard
    finally:
        stopping.set()
        thread.join()
        listener.close()
