"""A loopback FTP server for the tests.

Serves ROOT on 127.0.0.1 at a free port and prints the port on its first line of output. Users:
  usuario   password from $FTP_TEST_PASSWORD, may read and write
  lector    same password, may only read and list
  cortado   same password, reads stop halfway through each file (a dropped transfer)
Every login is written to the log file (when given). The server ends when its standard input
closes, so it never outlives the test that started it.

usage: ftp_server.py ROOT [LOG]
"""
import logging
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


class HalfFile:
    """A file that reads as if it ended halfway."""

    def __init__(self, file):
        self._file = file
        self._left = os.fstat(file.fileno()).st_size // 2

    def read(self, size=-1):
        if self._left <= 0:
            return b""
        if size < 0 or size > self._left:
            size = self._left
        data = self._file.read(size)
        self._left -= len(data)
        return data

    def __getattr__(self, name):
        return getattr(self._file, name)


class CutFS(AbstractedFS):
    def open(self, filename, mode):
        opened = super().open(filename, mode)
        if "r" in mode and self.cmd_channel.username == "cortado":
            return HalfFile(opened)
        return opened


def main():
    root = sys.argv[1]
    log_path = sys.argv[2] if len(sys.argv) > 2 else None
    password = os.environ.get("FTP_TEST_PASSWORD", "")
    logging.basicConfig(level=logging.CRITICAL)

    authorizer = DummyAuthorizer()
    authorizer.add_user("usuario", password, root, perm="elradfmwMT")
    authorizer.add_user("lector", password, root, perm="elr")
    authorizer.add_user("cortado", password, root, perm="elr")

    class Handler(FTPHandler):
        def on_login(self, username):
            if log_path:
                with open(log_path, "a", encoding="utf-8") as log:
                    log.write("LOGIN " + username + "\n")

    Handler.authorizer = authorizer
    Handler.abstracted_fs = CutFS
    Handler.banner = "servidor de pruebas"
    Handler.auth_failed_timeout = 0  # a wrong password answers at once
    Handler.use_sendfile = False  # reads go through the file object, so a cut file stays cut

    server = FTPServer(("127.0.0.1", 0), Handler)
    print(server.address[1], flush=True)

    def watch_input():
        sys.stdin.read()
        os._exit(0)

    threading.Thread(target=watch_input, daemon=True).start()
    server.serve_forever(timeout=0.2)


if __name__ == "__main__":
    main()
