#!/usr/bin/python3
"""examples/ctxmgr_client.py against the freshly built service on a private bus: it creates a
manager, lists the contexts, expands a string, and
connects its event sink."""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import dbus

from private_bus_config import CONFIG



class ExampleClientTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="ctxmgr-example-")
        with open(os.path.join(self.dir, "bus.conf"), "w") as f:
            f.write(CONFIG.format(dir=self.dir))
        for sub in ("state", "home"):
            os.mkdir(os.path.join(self.dir, sub))
        os.chmod(os.path.join(self.dir, "state"), 0o755)
        self.env = dict(os.environ, CTXMGR_STATE_DIR=f"{self.dir}/state",
                        HOME=f"{self.dir}/home")
        self.daemon = subprocess.Popen(["dbus-daemon", f"--config-file={self.dir}/bus.conf",
                                        "--nofork", "--nopidfile"],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(self.daemon.wait)
        self.addCleanup(self.daemon.terminate)
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.address = f"unix:path={self.dir}/bus"
        while not os.path.exists(f"{self.dir}/bus"):
            time.sleep(0.01)
        self.server = subprocess.Popen([SERVICE, "--run", "--bus", self.address], env=self.env)
        self.addCleanup(self.server.kill)
        bus = dbus.bus.BusConnection(self.address)
        for _ in range(1000):
            if bus.name_has_owner("QXKVO.CtxSvc"):
                break
            time.sleep(0.01)
        bus.close()

    def test_the_example_lists_expands_and_listens(self):
        run = subprocess.run([sys.executable, EXAMPLE, "--bus", self.address, "--expand",
                              "[%UNKNOWN%]", "--listen", "0.2"],
                             capture_output=True, text=True, env=self.env, timeout=60)
        self.assertEqual(run.returncode, 0, run.stderr)
        lines = run.stdout.splitlines()
        self.assertIn("expanded [%UNKNOWN%]", lines)
        self.assertEqual(lines[-1], "listening")
        self.server.terminate()
        self.assertEqual(self.server.wait(timeout=20), 0)


if __name__ == "__main__":
    SERVICE, EXAMPLE = sys.argv[1], sys.argv[2]
    del sys.argv[1:3]
    unittest.main()
