#!/usr/bin/python3
"""The bridge through plain D-Bus calls from python3-dbus, as a program in another language
meets it: a private bus and the test server, calls with their HRESULTs, the (bs) presence of a
nullable string, objects as paths, the error body of a failure, and the live introspection of
/QXKVO and of the objects against the introspection XML generated into docs/."""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ElementTree

import dbus
import dbus.lowlevel

from private_bus_config import CONFIG

SERVICE = "QXKVO.CtxSvc"
E_INVALIDARG = -2147024809


def interfaces_of(xml_text):
    """{interface: {(kind, member): [(type, name, direction)]}} of an introspection text."""
    result = {}
    for interface in ElementTree.fromstring(xml_text).findall("interface"):
        members = {}
        for element in interface:
            if element.tag not in ("method", "signal"):
                continue
            members[(element.tag, element.get("name"))] = [
                (a.get("type"), a.get("name"), a.get("direction", "out"))
                for a in element.findall("arg")]
        result[interface.get("name")] = members
    return result


class BusPythonTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="ctxmgr-pybus-")
        with open(os.path.join(cls.dir, "bus.conf"), "w") as f:
            f.write(CONFIG.format(dir=cls.dir))
        for sub in ("state", "home"):
            os.mkdir(os.path.join(cls.dir, sub))
        cls.daemon = subprocess.Popen(["dbus-daemon", f"--config-file={cls.dir}/bus.conf",
                                       "--nofork", "--nopidfile"], stderr=subprocess.DEVNULL)
        address = f"unix:path={cls.dir}/bus"
        while not os.path.exists(f"{cls.dir}/bus"):
            time.sleep(0.01)
        env = dict(os.environ, CTXMGR_STATE_DIR=f"{cls.dir}/state", HOME=f"{cls.dir}/home")
        cls.server = subprocess.Popen([SERVER, address], env=env)
        cls.bus = dbus.bus.BusConnection(address)
        for _ in range(1000):
            if cls.bus.name_has_owner(SERVICE):
                break
            time.sleep(0.01)

    @classmethod
    def tearDownClass(cls):
        cls.server.terminate()
        cls.server.wait()
        cls.daemon.terminate()
        cls.daemon.wait()
        shutil.rmtree(cls.dir, ignore_errors=True)

    def create(self, class_id):
        factory = dbus.Interface(self.bus.get_object(SERVICE, "/QXKVO"), "QXKVO.ClassFactory")
        hr, path = factory.CreateInstance(class_id)
        self.assertEqual(hr, 0)
        return path

    def iface(self, path, name):
        return dbus.Interface(self.bus.get_object(SERVICE, path), "QXKVO." + name)

    def test_calls_answer_with_the_hresult_first(self):
        widget = self.iface(self.create("Test.Widget"), "ITestWidget")
        self.assertEqual(tuple(widget.Divide(17, 5)), (0, 2, 3))
        self.assertEqual(tuple(widget.Join("Mfg", "Class")), (0, "#Mfg#Class"))
        self.assertEqual(widget.put_Name("n"), 0)
        self.assertEqual(tuple(widget.get_Name()), (0, "n"))

    def test_a_failure_carries_its_hresult_and_error_record(self):
        path = self.create("Test.EventWidget")
        with self.assertRaises(dbus.DBusException) as caught:
            self.iface(path, "ITestWidget").Divide(1, 0)
        self.assertEqual(caught.exception.get_dbus_name(), "QXKVO.Error.HResult")
        # dbus-python's exception keeps the message only; the whole body is in the reply.
        call = dbus.lowlevel.MethodCallMessage(SERVICE, path, "QXKVO.ITestWidget", "Divide")
        call.append(1, 0, signature="ii")
        replies = []
        self.bus.send_message_with_reply(call, replies.append, require_main_loop=False).block()
        self.assertEqual(replies[0].get_error_name(), "QXKVO.Error.HResult")
        message, hr, interface, source, description = replies[0].get_args_list()
        self.assertEqual(hr, E_INVALIDARG)
        self.assertEqual((interface, source, description),
                         ("{82203DDB-CEEB-4B86-967C-E6A2A7177A24}", "CEventWidget", "division by zero"))
        self.assertTrue(message.startswith("0x80070057: "))

    def test_absent_and_empty_strings_and_objects_as_paths(self):
        path = self.create("QXKVO.CtxStrings")
        named = self.iface(path, "IQXKVONamedObject")
        for sent, got in [((False, ""), (False, "")), ((True, ""), (True, "")),
                          ((True, "x"), (True, "x"))]:
            self.assertEqual(named.SetName(dbus.Struct(sent, signature="bs")), 0)
            hr, name = named.GetName()
            self.assertEqual((hr, tuple(name)), (0, got))
        # An absent string with text is malformed.
        with self.assertRaises(dbus.DBusException) as caught:
            named.SetName(dbus.Struct((False, "x"), signature="bs"))
        self.assertIn("bstrName", caught.exception.args[0])
        strings = self.iface(path, "DIQXKVOCtxStrings")
        hr, string = strings.Add("Color", 1, 0, 0, "", "", dbus.Struct((True, "blue"), signature="bs"), 1)
        self.assertEqual(hr, 0)
        hr, found = strings.Find(dbus.Struct((True, "Color"), signature="bs"), 1)
        self.assertEqual((hr, found), (0, string))
        self.assertEqual(tuple(self.iface(string, "DIQXKVOCtxString").get_Value()), (0, "blue"))
        hr, count = strings.get_Count()
        hr, item = strings.get_Item(count)
        self.assertEqual(item, string)  # a variant holding the path
        widget = self.iface(self.create("Test.Widget"), "ITestWidget")
        self.assertEqual(widget.put_Partner(dbus.ObjectPath(path)), 0)
        self.assertEqual(tuple(widget.get_Partner()), (0, path))

    def test_live_introspection_matches_the_generated_xml(self):
        with open(XML, encoding="utf-8") as f:
            documented = interfaces_of(f.read())
        path = self.create("QXKVO.CtxStrings")
        for object_path, expected in [("/QXKVO", {"QXKVO.ClassFactory", "QXKVO.Events",
                                                  "QXKVO.Broadcast"}),
                                      (path, {"QXKVO.DIQXKVOCtxStrings", "QXKVO.IQXKVOPropStorage",
                                              "QXKVO.IQXKVONamedObject"})]:
            text = self.bus.get_object(SERVICE, object_path).Introspect(
                dbus_interface="org.freedesktop.DBus.Introspectable")
            live = {name: members for name, members in interfaces_of(text).items()
                    if name.startswith("QXKVO.")}
            self.assertTrue(expected <= set(live), (object_path, sorted(live)))
            for name, members in live.items():
                self.assertEqual(members, documented[name], name)
        factory = dbus.Interface(self.bus.get_object(SERVICE, "/QXKVO"), "QXKVO.ClassFactory")
        hr, answered = factory.Interfaces(path)
        self.assertEqual(set(answered), set(name for name in interfaces_of(
            self.bus.get_object(SERVICE, path).Introspect(
                dbus_interface="org.freedesktop.DBus.Introspectable")) if name.startswith("QXKVO.")))


if __name__ == "__main__":
    SERVER = sys.argv.pop(1)
    XML = sys.argv.pop(1)
    unittest.main()
