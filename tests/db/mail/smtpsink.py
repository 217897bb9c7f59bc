#!/usr/bin/python3
"""A mail server for the tests: aiosmtpd on 127.0.0.1:PORT accepting every mail.

Usage: smtpsink.py PORT FOLDER. Each mail received is written to FOLDER/N.json (HELO name, envelope
sender and recipients, the message text as it arrived after the end-of-data handling, decoded from
code page 1250). Prints READY when it listens and stops when its standard input closes.
"""
import json
import sys

from aiosmtpd.controller import Controller


class Sink:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        with open(f"{self.folder}/{self.count}.json", "w", encoding="utf-8") as f:
            json.dump({"helo": session.host_name, "from": envelope.mail_from,
                       "to": envelope.rcpt_tos,
                       "data": envelope.original_content.decode("cp1250")}, f)
        return "250 Message accepted for delivery"


def main():
    port, folder = int(sys.argv[1]), sys.argv[2]
    controller = Controller(Sink(folder), hostname="127.0.0.1", port=port)
    controller.start()
    print("READY", flush=True)
    sys.stdin.read()
    controller.stop()


if __name__ == "__main__":
    main()
