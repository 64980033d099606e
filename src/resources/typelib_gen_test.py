#!/usr/bin/env python3
"""Tests of the type library generator: the JSON description it wrote for CTXMGRIMPLib (path in
argv[1]) against known facts, and malformed sources, each refused with its line number."""

import json
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
GENERATOR = os.path.join(HERE, "typelib_gen.py")
JSON_PATH = None

HEADER = ("library L uuid(11111111-2222-3333-4444-555555555555) version(1.0) lcid(0x409)\n")
GOOD_INTERFACE = ("interface IA dual base(IDispatch) uuid(11111111-2222-3333-4444-555555555556)\n"
                  "  method M id(1) (in BSTR a, out retval long* b)\n"
                  "end\n")


def run(source):
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "t.types")
        with open(path, "w", encoding="utf-8") as f:
            f.write(source)
        out = os.path.join(folder, "out")
        result = subprocess.run([sys.executable, GENERATOR, path, "--out", out, "--stem", "t"],
                                capture_output=True, text=True)
        written = sorted(os.listdir(out)) if os.path.isdir(out) else []
        return result.returncode, result.stderr, written


class DescriptionTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(JSON_PATH, encoding="utf-8") as f:
            cls.model = json.load(f)
        cls.interfaces = {i["name"]: i for i in cls.model["interfaces"]}

    def member(self, interface, name, kind):
        for m in self.interfaces[interface]["members"]:
            if m["name"] == name and m["kind"] == kind:
                return m
        self.fail(f"{interface}.{name} {kind} missing")

    def test_library(self):
        lib = self.model["library"]
        self.assertEqual((lib["name"], lib["major"], lib["minor"], lib["lcid"]), ("CTXMGRIMPLib", 1, 0, 0x409))
        self.assertEqual(self.model["appid"]["name"], "qxctxmod")

    def test_interface_flags(self):
        cases = [  # name, in_library, has_dispatch, is_event, kind
            ("DIQXKVOCtxMgr", True, True, False, "dual"),
            ("_DIQXKVOCtxMgrEvents", True, True, True, "dispinterface"),
            ("IQXKVOObjStatus", True, False, False, "nodispatch"),
            ("IQXKVONamedObject", False, False, False, "nodispatch"),
            ("IQXKVOPropStorage", False, False, False, "nodispatch"),
            ("IQXKVOCtxInfoPlugIn", False, False, False, "nodispatch"),
            ("_DIQXKVODriveMapperEvents", True, True, True, "dispinterface"),
            ("_DIQXKVOCtxInfoEvents", True, True, True, "dispinterface"),
            ("IQXKVORegistry", False, False, False, "nodispatch"),
        ]
        for name, in_library, has_dispatch, is_event, kind in cases:
            i = self.interfaces[name]
            self.assertEqual((i["in_library"], i["has_dispatch"], i["is_event"], i["kind"]),
                             (in_library, has_dispatch, is_event, kind), name)
        self.assertEqual(len(self.interfaces), 15)

    def test_members_slots_and_params(self):
        m = self.member("DIQXKVOCtxString", "Name", "propget")
        self.assertEqual((m["slot"], m["dispid"], m["cxx_name"]), (7, 1, "get_Name"))
        self.assertEqual(self.member("DIQXKVOCtxString", "Value", "propput")["slot"], 20)
        m = self.member("DIQXKVOCtxMgr", "GetRegistryPath", "method")
        self.assertEqual([p["name"] for p in m["params"]],
                         ["bstrContextID", "eRegPath", "bAddSoftware", "bstrAppend", "pbstrRegPath"])
        self.assertEqual(m["params"][1]["enum"], "QXKVO_RegPathEnum")
        self.assertTrue(m["params"][4]["retval"])
        self.assertEqual(m["params"][4]["direction"], "out")
        plugin = self.interfaces["IQXKVOCtxInfoPlugIn"]
        self.assertEqual(plugin["base"], "DIQXKVOCtxInfo")
        self.assertEqual([m["slot"] for m in plugin["members"]], [14, 15])
        self.assertIsNone(plugin["members"][0]["dispid"])

    def test_nullable_strings(self):
        # Marked ones, an optional BSTR, and a plain one that is not.
        cases = [(("DIQXKVOCtxStrings", "Find", "method"), 0, True),
                 (("DIQXKVOCtxStrings", "Add", "method"), 6, True),
                 (("IQXKVONamedObject", "GetName", "method"), 0, True),
                 (("DIQXKVOCtxStrings", "ExpandString", "method"), 0, False)]
        for key, index, nullable in cases:
            self.assertEqual(self.member(*key)["params"][index]["nullable"], nullable, key)

    def test_coclasses(self):
        served = {c["class"]: c for c in self.model["coclasses"] if c["served"]}
        self.assertEqual(len(served), 7)
        mgr = served["CQXKVOCtxMgr"]
        self.assertEqual((mgr["progid"], mgr["version_progid"], mgr["text"], mgr["source"]),
                         ("QXKVO.CtxMgr", "QXKVO.CtxMgr.1", "CQXKVOCtxMgr Class", "_DIQXKVOCtxMgrEvents"))
        info = [c for c in self.model["coclasses"] if c["name"] == "QXKVOCtxInfo"][0]
        self.assertFalse(info["served"])
        self.assertEqual(info["default"], "DIQXKVOCtxInfo")


class MalformedSourceTest(unittest.TestCase):
    def test_good_source_writes_every_output(self):
        code, err, written = run(HEADER + GOOD_INTERFACE)
        self.assertEqual(code, 0, err)
        self.assertEqual(written, ["t_dispatch.cc", "t_dispatch.h", "t_interfaces.h", "t_proxies.cc",
                                   "t_proxies.h", "t_typelib.json"])

    def test_refused_with_line_number(self):
        iface = "interface IB dual base(IDispatch) uuid(11111111-2222-3333-4444-555555555557)\n"
        cases = [  # source, line, words of the message
            ("library L version(1.0)\n", 1, "uuid"),
            (HEADER + "frobnicate X\n", 2, "unknown declaration"),
            (HEADER + iface + "  method M (in BSTR a)\nend\n", 3, "needs an id()"),
            (HEADER + iface + "  method M id(1) (in BSTR* a)\nend\n", 3, "unknown type"),
            (HEADER + iface + "  method M id(1) (out long a)\nend\n", 3, "pointer type"),
            (HEADER + iface + "  method M id(1) (out retval long* a, in long b)\nend\n", 3, "last parameter"),
            (HEADER + iface + "  method M id(1) ()\n  method N id(1) ()\nend\n", 4, "dispid 1"),
            (HEADER + iface + "  propget P id(1) (in long a)\nend\n", 3, "retval"),
            (HEADER + iface + "  method M id(1) (in Nothing a)\nend\n", 3, "unknown type"),
            (HEADER + iface + "  method M id(1) ()\n", 2, "no 'end'"),
            (HEADER + GOOD_INTERFACE + GOOD_INTERFACE, 5, "already declared"),
            (HEADER + "interface IC nodispatch base(IUnknown) uuid(11111111-2222-3333-4444-555555555558)\n"
             "  method M id(3) ()\nend\n", 3, "no id()"),
            (HEADER + "coclass K uuid(11111111-2222-3333-4444-555555555559) default(INone)\n", 2, "names no interface"),
            (HEADER + "enum E\n  A = x\nend\n", 3, "NAME = VALUE"),
            (HEADER + iface + "  method M id(1) (in nullable long a)\nend\n", 3, "must be a BSTR"),
        ]
        for source, line, words in cases:
            code, err, written = run(source)
            self.assertEqual(code, 1, source)
            self.assertIn(f"t.types:{line}: error:", err, source)
            self.assertIn(words, err, source)
            self.assertEqual(written, [], source)


if __name__ == "__main__":
    JSON_PATH = sys.argv.pop(1)
    unittest.main()
