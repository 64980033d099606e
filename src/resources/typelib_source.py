"""Reads a type source (*.types) into the model that typelib_gen.py writes its outputs from:
interfaces in slot order with their members, parameters resolved to C++ and variant types,
enums and classes. A malformed source raises SourceError with "file:line: error: ..."."""

import re

UNKNOWN_SLOTS = 3
MAX_PARAMS = 16  # DispatchArguments::kMaxParams
DISPATCH_SLOTS = 7

# Parameter base types: C++ in-type, variant type name, variant type value.
BASE_TYPES = {
    "BSTR": ("BSTR", "VT_BSTR", 8),
    "long": ("LONG", "VT_I4", 3),
    "VARIANT_BOOL": ("VARIANT_BOOL", "VT_BOOL", 11),
    "VARIANT": ("VARIANT", "VT_VARIANT", 12),
    "IDispatch*": ("IDispatch*", "VT_DISPATCH", 9),
    "IUnknown*": ("IUnknown*", "VT_UNKNOWN", 13),
}
# Stub-side storage type per variant type (enums are carried as VT_I4).
STORAGE = {"VT_BSTR": "BSTR", "VT_I4": "LONG", "VT_BOOL": "VARIANT_BOOL", "VT_VARIANT": "VARIANT",
           "VT_DISPATCH": "IDispatch*", "VT_UNKNOWN": "IUnknown*"}

GUID_RE = re.compile(r"^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$")
IDENT_RE = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")
ATTR_RE = re.compile(r'(\w+)\(("(?:[^"\\]|\\.)*"|[^()]*)\)|(\w+)')


class SourceError(Exception):
    def __init__(self, path, line, message):
        super().__init__(f"{path}:{line}: error: {message}")


class Parser:
    def __init__(self, path, text):
        self.path = path
        self.lines = text.splitlines()
        self.model = {"library": None, "appid": None, "enums": [], "interfaces": [],
                      "coclasses": []}
        self.groups = {}
        self.names = {}

    def fail(self, line, message):
        raise SourceError(self.path, line, message)

    def declare(self, line, name):
        if not IDENT_RE.match(name):
            self.fail(line, f"'{name}' is not a name")
        if name in self.names:
            self.fail(line, f"'{name}' is already declared on line {self.names[name]}")
        self.names[name] = line

    def attributes(self, line, text, allowed):
        attrs = {}
        pos = 0
        text = text.strip()
        while pos < len(text):
            if text[pos].isspace():
                pos += 1
                continue
            m = ATTR_RE.match(text, pos)
            if not m or m.start() != pos:
                self.fail(line, f"cannot read attributes at '{text[pos:]}'")
            key = m.group(1) or m.group(3)
            value = m.group(2) if m.group(1) else True
            if key not in allowed:
                self.fail(line, f"unknown attribute '{key}'")
            if key in attrs:
                self.fail(line, f"attribute '{key}' given twice")
            if isinstance(value, str) and value.startswith('"'):
                value = value[1:-1]
            attrs[key] = value
            pos = m.end()
        return attrs

    def guid(self, line, attrs):
        value = attrs.get("uuid")
        if not isinstance(value, str) or not GUID_RE.match(value):
            self.fail(line, "a uuid(XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX) is required")
        return value.upper()

    def parse(self):
        block = None  # (kind, object, first line)
        for number, raw in enumerate(self.lines, 1):
            text = self.strip_comment(raw).strip()
            if not text:
                continue
            word, _, rest = text.partition(" ")
            if block:
                if word == "end" and not rest.strip():
                    self.close(block)
                    block = None
                    continue
                self.block_line(block, number, word, rest)
                continue
            if word == "library":
                self.library(number, rest)
            elif word == "appid":
                self.appid(number, rest)
            elif word == "enum":
                name = rest.strip()
                self.declare(number, name)
                enum = {"name": name, "members": [], "line": number}
                self.model["enums"].append(enum)
                block = ("enum", enum, number)
            elif word == "members":
                name = rest.strip()
                self.declare(number, name)
                group = {"name": name, "members": [], "line": number}
                self.groups[name] = group
                block = ("members", group, number)
            elif word in ("interface", "dispinterface"):
                block = ("interface", self.interface(number, word, rest), number)
            elif word == "coclass":
                self.coclass(number, rest)
            else:
                self.fail(number, f"unknown declaration '{word}'")
        if block:
            self.fail(block[2], f"'{block[1]['name']}' has no 'end'")
        if not self.model["library"]:
            self.fail(1, "no library declaration")
        self.check()
        return self.model

    @staticmethod
    def strip_comment(raw):
        quoted = False
        for i, c in enumerate(raw):
            if c == '"':
                quoted = not quoted
            elif c == "#" and not quoted:
                return raw[:i]
        return raw

    def library(self, line, rest):
        if self.model["library"]:
            self.fail(line, "a second library declaration")
        name, _, attrs_text = rest.strip().partition(" ")
        self.declare(line, name)
        attrs = self.attributes(line, attrs_text, {"uuid", "version", "lcid"})
        version = attrs.get("version")
        if not isinstance(version, str) or not re.match(r"^\d+\.\d+$", version):
            self.fail(line, "version(MAJOR.MINOR) is required")
        lcid = attrs.get("lcid", "0")
        try:
            lcid_value = int(lcid, 0)
        except (TypeError, ValueError):
            self.fail(line, f"lcid '{lcid}' is not a number")
        major, minor = version.split(".")
        self.model["library"] = {"name": name, "uuid": self.guid(line, attrs),
                                 "major": int(major), "minor": int(minor), "lcid": lcid_value}

    def appid(self, line, rest):
        if self.model["appid"]:
            self.fail(line, "a second appid declaration")
        name, _, attrs_text = rest.strip().partition(" ")
        attrs = self.attributes(line, attrs_text, {"uuid"})
        self.model["appid"] = {"name": name, "uuid": self.guid(line, attrs)}

    def interface(self, line, word, rest):
        name, _, attrs_text = rest.strip().partition(" ")
        self.declare(line, name)
        if word == "dispinterface":
            attrs = self.attributes(line, attrs_text, {"uuid"})
            kind, base = "dispinterface", "IDispatch"
        else:
            attrs = self.attributes(line, attrs_text, {"uuid", "dual", "nodispatch", "internal",
                                                       "base"})
            if bool(attrs.get("dual")) == bool(attrs.get("nodispatch")):
                self.fail(line, "an interface is either 'dual' or 'nodispatch'")
            kind = "dual" if attrs.get("dual") else "nodispatch"
            base = attrs.get("base")
            if not isinstance(base, str):
                self.fail(line, "base(...) is required")
            if kind == "dual" and base != "IDispatch":
                self.fail(line, "a dual interface derives from IDispatch")
        interface = {"name": name, "uuid": self.guid(line, attrs), "kind": kind, "base": base,
                     "in_library": not attrs.get("internal"), "has_dispatch": kind != "nodispatch",
                     "members": [], "line": line}
        self.model["interfaces"].append(interface)
        return interface

    def coclass(self, line, rest):
        name, _, attrs_text = rest.strip().partition(" ")
        self.declare(line, name)
        attrs = self.attributes(line, attrs_text, {"uuid", "class", "progid", "text", "default",
                                                   "source"})
        served = "class" in attrs
        if served != ("progid" in attrs) or served != ("text" in attrs):
            self.fail(line, "a served coclass gives class(), progid() and text() together")
        if "default" not in attrs:
            self.fail(line, "default(...) is required")
        self.model["coclasses"].append({
            "name": name, "uuid": self.guid(line, attrs), "served": served,
            "class": attrs.get("class"), "progid": attrs.get("progid"),
            "text": attrs.get("text"), "default": attrs["default"],
            "source": attrs.get("source"), "line": line})

    def block_line(self, block, line, word, rest):
        kind, target, _ = block
        if kind == "enum":
            m = re.match(r"^([A-Za-z_]\w*)\s*=\s*(-?(?:0x[0-9A-Fa-f]+|\d+))$", f"{word} {rest}".strip())
            if not m:
                self.fail(line, "an enum member is 'NAME = VALUE'")
            self.declare(line, m.group(1))
            target["members"].append({"name": m.group(1), "value": int(m.group(2), 0)})
            return
        if word == "include":
            if kind != "interface":
                self.fail(line, "'include' is used inside an interface")
            group = self.groups.get(rest.strip())
            if not group:
                self.fail(line, f"no members group '{rest.strip()}' declared before")
            target["members"].extend(dict(m, params=[dict(p) for p in m["params"]])
                                     for m in group["members"])
            return
        if word not in ("method", "propget", "propput"):
            self.fail(line, f"unknown member kind '{word}'")
        target["members"].append(self.member(line, word, rest))

    def member(self, line, kind, rest):
        m = re.match(r"^([A-Za-z_]\w*)\s*(?:id\(\s*(-?\d+)\s*\))?\s*\((.*)\)$", rest.strip())
        if not m:
            self.fail(line, "a member is 'KIND NAME [id(N)] (PARAMS)'")
        params = []
        text = m.group(3).strip()
        for part in ([p.strip() for p in text.split(",")] if text else []):
            params.append(self.param(line, part))
        return {"name": m.group(1), "kind": kind,
                "dispid": int(m.group(2)) if m.group(2) is not None else None,
                "params": params, "line": line}

    def param(self, line, text):
        words = text.split()
        flags = set()
        while words and words[0] in ("in", "out", "retval", "optional", "nullable"):
            if words[0] in flags:
                self.fail(line, f"'{words[0]}' given twice in '{text}'")
            flags.add(words.pop(0))
        if len(words) != 2:
            self.fail(line, f"a parameter is '[in|out] [retval] [optional] [nullable] TYPE NAME': "
                            f"'{text}'")
        type_text, name = words
        if not IDENT_RE.match(name):
            self.fail(line, f"'{name}' is not a parameter name")
        if ("in" in flags) == ("out" in flags):
            self.fail(line, f"parameter '{name}' is either 'in' or 'out'")
        return {"name": name, "type_text": type_text, "direction": "out" if "out" in flags else "in",
                "retval": "retval" in flags, "optional": "optional" in flags,
                "nullable": "nullable" in flags or ("optional" in flags and type_text == "BSTR"),
                "line": line}

    def close(self, block):
        kind, target, line = block
        if kind == "enum" and not target["members"]:
            self.fail(line, f"enum '{target['name']}' has no members")

    def check(self):
        enums = {e["name"] for e in self.model["enums"]}
        interfaces = {i["name"]: i for i in self.model["interfaces"]}
        for interface in self.model["interfaces"]:
            if interface["kind"] == "nodispatch" and interface["base"] not in ("IUnknown", "IDispatch") \
                    and interface["base"] not in interfaces:
                self.fail(interface["line"], f"unknown base '{interface['base']}'")
            seen = {}
            for member in interface["members"]:
                self.check_member(interface, member, enums)
                key = (member["name"], member["kind"])
                if key in seen:
                    self.fail(member["line"], f"'{member['name']}' {member['kind']} declared twice")
                seen[key] = member
            if interface["has_dispatch"]:
                by_dispid = {}
                for member in interface["members"]:
                    other = by_dispid.get(member["dispid"])
                    if other and (other["name"] != member["name"] or other["kind"] == "method"
                                  or member["kind"] == "method"):
                        self.fail(member["line"], f"dispid {member['dispid']} is already used by "
                                                  f"'{other['name']}'")
                    by_dispid.setdefault(member["dispid"], member)
        for coclass in self.model["coclasses"]:
            for role in ("default", "source"):
                target = coclass[role]
                if target and target not in interfaces:
                    self.fail(coclass["line"], f"{role}({target}) names no interface")
            if coclass["source"] and interfaces[coclass["source"]]["kind"] != "dispinterface":
                self.fail(coclass["line"], "a source interface is a dispinterface")
        sources = {c["source"] for c in self.model["coclasses"] if c["source"]}
        for interface in self.model["interfaces"]:
            interface["is_event"] = interface["name"] in sources

    def check_member(self, interface, member, enums):
        line = member["line"]
        if interface["has_dispatch"] and member["dispid"] is None:
            self.fail(line, f"'{member['name']}' needs an id() in a dispatch interface")
        if not interface["has_dispatch"] and member["dispid"] is not None:
            self.fail(line, f"'{member['name']}': no id() in an interface without dispatch")
        if interface["kind"] == "dispinterface" and member["kind"] != "method":
            self.fail(line, "a dispinterface declares methods only")
        params = member["params"]
        if len(params) > MAX_PARAMS:
            self.fail(line, f"'{member['name']}' has more than {MAX_PARAMS} parameters")
        for index, param in enumerate(params):
            resolve_type(self, param, enums)
            if param["retval"] and (param["direction"] != "out" or index != len(params) - 1):
                self.fail(line, f"retval '{param['name']}' must be the last parameter, and out")
            if param["optional"] and param["direction"] != "in":
                self.fail(line, f"optional '{param['name']}' must be an in parameter")
            if param["nullable"] and param["type"] != "BSTR":
                self.fail(line, f"nullable '{param['name']}' must be a BSTR")
        if member["kind"] == "propget":
            if not params or not params[-1]["retval"] or any(p["direction"] == "out" for p in params[:-1]):
                self.fail(line, f"propget '{member['name']}' ends with its one out retval parameter")
        if member["kind"] == "propput":
            if not params or any(p["direction"] != "in" for p in params):
                self.fail(line, f"propput '{member['name']}' takes in parameters only")
        if interface["kind"] == "dispinterface" and any(p["direction"] == "out" for p in params):
            self.fail(line, "event methods take in parameters only")


def resolve_type(parser, param, enums):
    text = param["type_text"]
    pointer = param["direction"] == "out"
    base = text[:-1] if pointer and text.endswith("*") else text
    if pointer and not text.endswith("*"):
        parser.fail(param["line"], f"out parameter '{param['name']}' needs a pointer type")
    if base in BASE_TYPES:
        cxx, vt_name, vt = BASE_TYPES[base]
        param.update(type=base.rstrip("*") if base.endswith("*") else base, enum=None)
    elif base in enums:
        cxx, vt_name, vt = base, "VT_I4", 3
        param.update(type=base, enum=base)
    else:
        parser.fail(param["line"], f"unknown type '{text}'")
    if base == "VARIANT" and not pointer:
        cxx = "const VARIANT&"
    param.update(cxx_type=cxx + ("*" if pointer else ""), vt_name=vt_name, vt=vt)


# ---------------------------------------------------------------------------------------------
# The model after parsing: slots, C++ names, and the flattened member lists.

def finish(model):
    interfaces = {i["name"]: i for i in model["interfaces"]}

    def base_slots(interface):
        base = interface["base"]
        if base == "IUnknown":
            return UNKNOWN_SLOTS
        if base == "IDispatch":
            return DISPATCH_SLOTS
        return base_slots(interfaces[base]) + len(interfaces[base]["members"])

    for interface in model["interfaces"]:
        first = base_slots(interface) if interface["kind"] != "dispinterface" else None
        for index, member in enumerate(interface["members"]):
            member["slot"] = first + index if first is not None else None
            prefix = {"propget": "get_", "propput": "put_", "method": ""}[member["kind"]]
            member["cxx_name"] = prefix + member["name"]

    def all_members(interface):
        base = interfaces.get(interface["base"])
        return (all_members(base) if base else []) + interface["members"]

    for interface in model["interfaces"]:
        interface["all_members"] = all_members(interface)
    return model
