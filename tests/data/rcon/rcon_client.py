#!/usr/bin/python3
"""An independent remote console client for the end-to-end tests.

Usage: rcon_client.py PORT [--from ADDRESS] STEP...
Steps run in order on one WebSocket connection (opened at the first step that needs it) and print
one line per outcome:
  auth:TEXT        send RCON_AUTH; prints "auth 1" or "auth 0"
  cmd:LINE         send RCON_COMMAND; prints nothing (use collect)
  collect:MS       prints "log LEVEL TEXT" for every message within MS milliseconds
  raw:HEX          send one binary frame as given
  closed:MS        prints "closed" when the server closes within MS milliseconds, else "open"
  brute:N:TEXT     N logins with TEXT, 60 ms apart, reconnecting when closed; prints "brute ACCEPTED REFUSED"
  http:PATH        plain HTTP GET on the port (own connection); prints "http STATUS BODY"
"""
import asyncio
import struct
import sys
import urllib.request

import websockets

MAGIC = 0x4B573402
LEAD = b"\x86"


def varint(value):
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        if value:
            out.append(byte | 0x80)
        else:
            out.append(byte)
            return bytes(out)


def frame(message_id, text):
    data = text.encode("utf-8")
    return LEAD + struct.pack("<II", MAGIC, message_id) + varint(len(data)) + data


def read_varint(data, pos):
    value = shift = 0
    for count in range(5):
        byte = data[pos]
        pos += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if not byte & 0x80:
            return value, pos
    raise ValueError("varint too long")


def decode(packet):
    magic, message_id = struct.unpack_from("<II", packet, 0)
    if magic != MAGIC:
        raise ValueError("bad magic")
    if message_id == 2:
        return ("auth", packet[8])
    level = packet[8]
    length, pos = read_varint(packet, 9)
    return ("log", level, packet[pos:pos + length].decode("utf-8", "replace"))


class Client:
    def __init__(self, port, local):
        self.uri = "ws://127.0.0.1:%d/" % port
        self.local = local
        self.ws = None

    async def connection(self):
        if self.ws is None or self.ws.closed:
            extra = {"local_addr": (self.local, 0)} if self.local else {}
            self.ws = await websockets.connect(self.uri, max_size=None, ping_interval=None, **extra)
        return self.ws

    async def auth(self, text):
        ws = await self.connection()
        await ws.send(frame(2, text))
        while True:
            message = decode(await asyncio.wait_for(ws.recv(), 15))
            if message[0] == "auth":
                return message[1]

    async def collect(self, milliseconds):
        ws = await self.connection()
        loop = asyncio.get_running_loop()
        end = loop.time() + milliseconds / 1000.0
        while True:
            left = end - loop.time()
            if left <= 0:
                return
            try:
                message = decode(await asyncio.wait_for(ws.recv(), left))
            except asyncio.TimeoutError:
                return
            if message[0] == "log":
                print("log %d %s" % (message[1], message[2]), flush=True)
            else:
                print("auth %d" % message[1], flush=True)

    async def closed(self, milliseconds):
        ws = await self.connection()
        try:
            while True:
                await asyncio.wait_for(ws.recv(), milliseconds / 1000.0)
        except websockets.ConnectionClosed:
            return True
        except asyncio.TimeoutError:
            return False

    async def brute(self, count, text):
        accepted = refused = 0
        for _ in range(count):
            try:
                result = await self.auth(text)
            except websockets.ConnectionClosed:
                self.ws = None
                continue
            if result:
                accepted += 1
            else:
                refused += 1
            await asyncio.sleep(0.06)
        return accepted, refused


def http_get(port, path):
    try:
        with urllib.request.urlopen("http://127.0.0.1:%d%s" % (port, path), timeout=10) as response:
            return response.status, response.read().decode("utf-8", "replace")
    except urllib.error.HTTPError as error:
        return error.code, ""


async def main(argv):
    port = int(argv[1])
    steps = argv[2:]
    local = None
    if steps[:1] == ["--from"]:
        local = steps[1]
        steps = steps[2:]
    client = Client(port, local)
    for step in steps:
        kind, _, rest = step.partition(":")
        if kind == "auth":
            print("auth %d" % await client.auth(rest), flush=True)
        elif kind == "cmd":
            await (await client.connection()).send(frame(1, rest))
        elif kind == "collect":
            await client.collect(int(rest))
        elif kind == "raw":
            await (await client.connection()).send(bytes.fromhex(rest))
        elif kind == "closed":
            print("closed" if await client.closed(int(rest)) else "open", flush=True)
        elif kind == "brute":
            count, _, text = rest.partition(":")
            print("brute %d %d" % await client.brute(int(count), text), flush=True)
        elif kind == "http":
            status, body = http_get(port, rest)
            print("http %d %s" % (status, body), flush=True)
        else:
            raise SystemExit("unknown step " + step)
    if client.ws is not None:
        await client.ws.close()


if __name__ == "__main__":
    asyncio.run(main(sys.argv))
