#!/usr/bin/python3
"""An SMTP server on the loopback address for tests (run with /usr/bin/python3).

    smtp_sink.py --folder DIR [--host ADDRESS] [--mode MODE] [--user NAME --password WORD]

It listens on an ephemeral port of ADDRESS (127.0.0.1 unless given; ::1 for
IPv6) and says "port N" on its first
line of standard output.  Every mail it accepts is kept as DIR/<n>.json
(n counting from 1, the file complete when it appears):
{"from": ..., "to": [...], "login": ... or null, "content": ...}.

MODE: accept (the default) takes every mail; refuse answers 550 to every
recipient; tempfail answers 451 to every recipient; close drops every
connection at once; hang accepts connections and never says anything.
With --user and --password, AUTH PLAIN and LOGIN are offered without TLS
and only that login succeeds (mails are still taken without a login).

It runs until it is terminated.
"""

import argparse
import asyncio
import json
import os
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Handler:
    def __init__(self, mode, folder):
        self.mode = mode
        self.folder = folder
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if self.mode == "refuse":
            return "550 5.1.1 mailbox unavailable"
        if self.mode == "tempfail":
            return "451 4.3.0 try again later"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        auth = session.auth_data
        login = auth.login.decode("utf-8", "replace") if isinstance(auth, LoginPassword) else None
        self.count += 1
        name = os.path.join(self.folder, "%d.json" % self.count)
        with open(name + ".part", "w") as out:
            json.dump({
                "from": envelope.mail_from,
                "to": envelope.rcpt_tos,
                "login": login,
                "content": envelope.content.decode("utf-8", "replace"),
            }, out)
        os.rename(name + ".part", name)
        return "250 Message accepted"


class Silent(asyncio.Protocol):
    """hang: keeps the connection and never answers."""


class Closing(asyncio.Protocol):
    """close: drops the connection as soon as it is made."""

    def connection_made(self, transport):
        transport.close()


async def serve(args):
    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword) and
              auth_data.login.decode() == args.user and
              auth_data.password.decode() == args.password)
        return AuthResult(success=ok, handled=False, auth_data=auth_data if ok else None)

    handler = Handler(args.mode, args.folder)

    def smtp():
        options = {"hostname": "sink.test"}
        if args.user is not None:
            options.update(auth_require_tls=False, authenticator=authenticator)
        return SMTP(handler, **options)

    factory = {"hang": Silent, "close": Closing}.get(args.mode, smtp)
    server = await asyncio.get_running_loop().create_server(factory, args.host, 0)
    print("port %d" % server.sockets[0].getsockname()[1], flush=True)
    await server.serve_forever()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mode", default="accept",
                        choices=["accept", "refuse", "tempfail", "close", "hang"])
    parser.add_argument("--folder", required=True)
    parser.add_argument("--host", default="127.0.0.1", choices=["127.0.0.1", "::1"])
    parser.add_argument("--user")
    parser.add_argument("--password")
    args = parser.parse_args()
    try:
        asyncio.run(serve(args))
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
