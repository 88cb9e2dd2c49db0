#!/usr/bin/python3
"""A stand-in server listing for the end-to-end tests, independent of the server's own web code.

Accepts WebSocket connections on 127.0.0.1 (a free port, reported first) offering the listing's
subprotocol and reports on standard output, one line each:
  listening PORT
  open SUBPROTOCOL PATH        (SUBPROTOCOL is - when none was agreed)
  header NAME: VALUE           (every request header, in order)
  ready                        (after the headers)
  binary HEX / text HEX        (each message received)
  closed
Commands on standard input, one per line: "send HEX" (a binary message to the open connection),
"sendtext HEX", "close" (a clean close of the open connection). End of input ends the fake.
"""
import asyncio
import sys
import threading

import websockets

SUBPROTOCOL = "ws_serverlisting3"
connection = None


def report(*words):
    print(" ".join(words), flush=True)


async def handler(websocket, path=None):
    global connection
    connection = websocket
    report("open", websocket.subprotocol or "-", websocket.path)
    for name, value in websocket.request_headers.raw_items():
        report("header", name + ":", value)
    report("ready")
    try:
        async for message in websocket:
            if isinstance(message, bytes):
                report("binary", message.hex())
            else:
                report("text", message.encode().hex())
    except websockets.ConnectionClosed:
        pass
    report("closed")


async def command(line):
    words = line.split()
    if not words or connection is None:
        return
    if words[0] == "send":
        await connection.send(bytes.fromhex(words[1] if len(words) > 1 else ""))
    elif words[0] == "sendtext":
        await connection.send(bytes.fromhex(words[1] if len(words) > 1 else "").decode())
    elif words[0] == "close":
        await connection.close()


def read_commands(loop, finished):
    for line in sys.stdin:
        asyncio.run_coroutine_threadsafe(command(line), loop).result()
    loop.call_soon_threadsafe(finished.set)


async def main():
    finished = asyncio.Event()
    async with websockets.serve(handler, "127.0.0.1", 0, subprotocols=[SUBPROTOCOL],
                                max_size=None, ping_interval=None) as server:
        report("listening", str(server.sockets[0].getsockname()[1]))
        threading.Thread(target=read_commands, args=(asyncio.get_running_loop(), finished), daemon=True).start()
        await finished.wait()


asyncio.run(main())
