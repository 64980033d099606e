#!/usr/bin/env python3
"""Type library generator: reads one type source (*.types) and writes, from that one model,

  <stem>_interfaces.h   the C++ interface declarations, enums, GUID constants, class records
  <stem>_dispatch.h/.cc the dispatch tables and the invoke stubs of every vtable interface
  <stem>_typelib.json   the machine-readable description (bus bridge, docs)

The source format is described at the top of ctxmgr.types. A malformed source stops the
generator with "file:line: error: ..." and no output is written.
"""

import argparse
import json
import os
import re
import sys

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
        while words and words[0] in ("in", "out", "retval", "optional"):
            if words[0] in flags:
                self.fail(line, f"'{words[0]}' given twice in '{text}'")
            flags.add(words.pop(0))
        if len(words) != 2:
            self.fail(line, f"a parameter is '[in|out] [retval] [optional] TYPE NAME': '{text}'")
        type_text, name = words
        if not IDENT_RE.match(name):
            self.fail(line, f"'{name}' is not a parameter name")
        if ("in" in flags) == ("out" in flags):
            self.fail(line, f"parameter '{name}' is either 'in' or 'out'")
        return {"name": name, "type_text": type_text, "direction": "out" if "out" in flags else "in",
                "retval": "retval" in flags, "optional": "optional" in flags, "line": line}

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


def guid_initializer(text):
    d = text.replace("-", "")
    data4 = ", ".join(f"0x{d[16 + 2 * i:18 + 2 * i]}" for i in range(8))
    return f"{{0x{d[0:8]}, 0x{d[8:12]}, 0x{d[12:16]}, {{{data4}}}}}"


def u16(text):
    return 'u"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


# ---------------------------------------------------------------------------------------------
# C++ interface declarations

def emit_interfaces(model, stem, namespace, info_namespace, source_name):
    lib = model["library"]
    out = [f"// Interfaces of the type library {lib['name']}, generated from {source_name}: do not edit.",
           "#pragma once", "",
           '#include "platform/object/bstr.h"',
           '#include "platform/object/dispatch.h"',
           '#include "platform/object/guid.h"',
           '#include "platform/object/unknown.h"',
           '#include "platform/object/variant.h"',
           '#include "resources/type_library.h"', "",
           f"namespace {namespace} {{", ""]
    for enum in model["enums"]:
        out.append(f"enum {enum['name']} : LONG {{")
        out.extend(f"  {m['name']} = {m['value']}," for m in enum["members"])
        out.append("};")
        out.append("")
    for interface in model["interfaces"]:
        out.append(f"struct {interface['name']};")
    out.append("")
    for interface in model["interfaces"]:
        note = {"dual": "dual", "nodispatch": "no dispatch", "dispinterface": "dispatch only"}[interface["kind"]]
        where = "in the library" if interface["in_library"] else "internal, not in the library"
        out.append(f"// {interface['name']}: {note}, {where}"
                   + (", outgoing events" if interface["is_event"] else "") + ".")
        out.append(f"struct {interface['name']} : {interface['base']} {{")
        out.append(f"  static constexpr GUID kIid = {guid_initializer(interface['uuid'])};")
        dispids = []
        for member in interface["members"]:
            if member["dispid"] is not None and member["name"] not in [d[0] for d in dispids]:
                dispids.append((member["name"], member["dispid"]))
        for name, dispid in dispids:
            out.append(f"  static constexpr DISPID kDispid{name.lstrip('_')} = {dispid};")
        if interface["kind"] != "dispinterface" and interface["members"]:
            out.append("")
            for member in interface["members"]:
                params = ", ".join(f"{p['cxx_type']} {p['name']}" for p in member["params"])
                out.append(f"  virtual HRESULT {member['cxx_name']}({params}) = 0;")
        out.append("};")
        out.append(f"inline constexpr IID IID_{interface['name']} = {interface['name']}::kIid;")
        out.append("")
    out.append(f"inline constexpr GUID LIBID_{lib['name']} = {guid_initializer(lib['uuid'])};")
    if model["appid"]:
        out.append(f"inline constexpr GUID APPID_{model['appid']['name']} = "
                   f"{guid_initializer(model['appid']['uuid'])};")
    for coclass in model["coclasses"]:
        out.append(f"inline constexpr CLSID CLSID_{coclass['name']} = {guid_initializer(coclass['uuid'])};")
    out.append("")
    out.append(f"}}  // namespace {namespace}")
    out.append("")
    ns = namespace
    out.append(f"namespace {info_namespace} {{")
    out.append("")
    out.append("inline constexpr ::ctxmgr::resources::LibraryInfo kLibrary = {")
    out.append(f"    {u16(lib['name'])}, {ns}::LIBID_{lib['name']}, {lib['major']}, {lib['minor']}, {lib['lcid']:#x},")
    if model["appid"]:
        out.append(f"    {u16(model['appid']['name'])}, &{ns}::APPID_{model['appid']['name']}}};")
    else:
        out.append("    u\"\", nullptr};")
    out.append("")
    out.append("inline constexpr ::ctxmgr::resources::CoclassInfo kCoclasses[] = {")
    for c in model["coclasses"]:
        progid = c["progid"] or ""
        version = f"{progid}.{lib['major']}" if progid else ""
        source = f"&{ns}::IID_{c['source']}" if c["source"] else "nullptr"
        out.append(f"    {{{u16(c['name'])}, {ns}::CLSID_{c['name']}, {u16(c['class'] or '')}, {u16(progid)}, "
                   f"{u16(version)}, {u16(c['text'] or '')}, {ns}::IID_{c['default']}, {source}, "
                   f"{'true' if c['served'] else 'false'}}},")
    out.append("};")
    out.append("")
    out.append(f"}}  // namespace {info_namespace}")
    return "\n".join(out) + "\n"


# ---------------------------------------------------------------------------------------------
# Dispatch tables and invoke stubs

def vtable_interfaces(model):
    return [i for i in model["interfaces"] if i["kind"] != "dispinterface"]


def emit_dispatch_header(model, stem, namespace, info_namespace, source_name):
    out = [f"// Dispatch tables of the type library {model['library']['name']}, generated from "
           f"{source_name}: do not edit.",
           "#pragma once", "",
           '#include "platform/object/dispatch_impl.h"',
           f'#include "resources/{stem}_interfaces.h"', "",
           "namespace ctxmgr::object {", ""]
    for interface in model["interfaces"]:
        name = f"{namespace}::{interface['name']}"
        out.append("template <>")
        out.append(f"struct DispatchTraits<{name}> {{")
        out.append(f"  static constexpr bool kHasDispatch = {'true' if interface['has_dispatch'] else 'false'};")
        out.append("  static const DispatchTable& Table();")
        out.append("};")
        out.append("")
    out.append("}  // namespace ctxmgr::object")
    out.append("")
    out.append(f"namespace {info_namespace} {{")
    out.append("")
    out.append("// Every interface of the library in source order, with its table.")
    out.append("std::span<const ::ctxmgr::object::DispatchTable* const> DispatchTables();")
    out.append("")
    out.append(f"}}  // namespace {info_namespace}")
    return "\n".join(out) + "\n"


def param_flags(param):
    flags = ["::ctxmgr::object::kParamIn" if param["direction"] == "in" else "::ctxmgr::object::kParamOut"]
    if param["retval"]:
        flags.append("::ctxmgr::object::kParamRetval")
    if param["optional"]:
        flags.append("::ctxmgr::object::kParamOptional")
    return " | ".join(flags)


def emit_stub(interface, member, namespace):
    iname = f"{namespace}::{interface['name']}"
    lines = [f"HRESULT Invoke_{interface['name']}_{member['cxx_name']}(void* object, "
             "::ctxmgr::object::DispatchArguments& args) {",
             f"  auto* self = static_cast<{iname}*>(object);",
             "  HRESULT hr = S_OK;"]
    call = []
    copy_back = []
    retval = None
    for index, p in enumerate(member["params"]):
        if p["enum"]:
            p = dict(p, enum=f"{namespace}::{p['enum']}")
        storage = STORAGE[p["vt_name"]]
        var = f"a{index}"
        if p["direction"] == "in":
            if p["vt_name"] == "VT_VARIANT":
                lines.append(f"  const VARIANT* {var} = nullptr;")
                call.append(f"*{var}")
            else:
                lines.append(f"  {storage} {var}{{}};")
                call.append(f"static_cast<{p['enum']}>({var})" if p["enum"] else var)
            lines.append(f"  if (FAILED(hr = args.In({index}, &{var}))) return hr;")
        elif p["retval"]:
            if p["vt_name"] == "VT_VARIANT":
                lines.append(f"  ::ctxmgr::object::UniqueVariant {var};")
                call.append(f"{var}.get()")
            elif p["enum"]:
                lines.append(f"  {p['enum']} {var}{{}};")
                call.append(f"&{var}")
            else:
                lines.append(f"  {storage} {var}{{}};")
                call.append(f"&{var}")
            retval = (var, p)
        else:
            lines.append(f"  {storage}* {var} = nullptr;")
            lines.append(f"  if (FAILED(hr = args.Out({index}, &{var}))) return hr;")
            if p["enum"]:
                # The method writes an enum; the argument holds a LONG.
                lines.append(f"  {p['enum']} e{index} = {var} ? static_cast<{p['enum']}>(*{var}) : {p['enum']}{{}};")
                call.append(f"{var} ? &e{index} : nullptr")
                copy_back.append(f"  if ({var}) *{var} = static_cast<LONG>(e{index});")
            else:
                call.append(var)
    lines.append(f"  hr = self->{member['cxx_name']}({', '.join(call)});")
    lines.extend(copy_back)
    if retval:
        var, p = retval
        if p["vt_name"] == "VT_VARIANT":
            lines.append(f"  args.Retval(hr, {var}.get());")
        elif p["enum"]:
            lines.append(f"  args.Retval(hr, static_cast<LONG>({var}));")
        else:
            lines.append(f"  args.Retval(hr, {var});")
    lines.append("  args.FinishOuts(hr);")
    lines.append("  return hr;")
    lines.append("}")
    return lines


def emit_dispatch_source(model, stem, namespace, info_namespace, source_name):
    out = [f"// Dispatch tables of the type library {model['library']['name']}, generated from "
           f"{source_name}: do not edit.",
           f'#include "resources/{stem}_dispatch.h"', "",
           "namespace {", "",
           "using namespace ::ctxmgr;  // NOLINT: the platform's names, as the stubs use them",
           "using ::ctxmgr::object::MemberKind;",
           "using ::ctxmgr::object::MemberInfo;",
           "using ::ctxmgr::object::ParamInfo;", ""]
    vtable = {i["name"] for i in vtable_interfaces(model)}
    for interface in model["interfaces"]:
        for member in interface["all_members"]:
            key = f"{interface['name']}_{member['cxx_name']}"
            if member["params"]:
                out.append(f"constexpr ParamInfo kParams_{key}[] = {{")
                for p in member["params"]:
                    out.append(f"    {{{u16(p['name'])}, {p['vt']}, {param_flags(p)}}},")
                out.append("};")
            if interface["name"] in vtable:
                out.extend(emit_stub(interface, member, namespace))
            out.append("")
        out.append(f"constexpr MemberInfo kMembers_{interface['name']}[] = {{")
        for member in interface["all_members"]:
            key = f"{interface['name']}_{member['cxx_name']}"
            kind = {"method": "kMethod", "propget": "kPropertyGet", "propput": "kPropertyPut"}[member["kind"]]
            dispid = member["dispid"] if member["dispid"] is not None else "DISPID_UNKNOWN"
            params = f"kParams_{key}" if member["params"] else "{}"
            invoke = f"Invoke_{key}" if interface["name"] in vtable else "nullptr"
            out.append(f"    {{{u16(member['name'])}, {dispid}, MemberKind::{kind}, {params}, {invoke}}},")
        if not interface["all_members"]:
            out.append("    {u\"\", DISPID_UNKNOWN, MemberKind::kMethod, {}, nullptr},")
        out.append("};")
        count = len(interface["all_members"])
        out.append(f"constexpr ::ctxmgr::object::DispatchTable kTable_{interface['name']} = {{")
        out.append(f"    {u16(interface['name'])}, {namespace}::IID_{interface['name']}, "
                   f"std::span<const MemberInfo>(kMembers_{interface['name']}, {count}), "
                   f"{'true' if interface['has_dispatch'] else 'false'}}};")
        out.append("")
    out.append("}  // namespace")
    out.append("")
    out.append("namespace ctxmgr::object {")
    out.append("")
    for interface in model["interfaces"]:
        out.append(f"const DispatchTable& DispatchTraits<{namespace}::{interface['name']}>::Table() {{")
        out.append(f"  return kTable_{interface['name']};")
        out.append("}")
    out.append("")
    out.append("}  // namespace ctxmgr::object")
    out.append("")
    out.append(f"namespace {info_namespace} {{")
    out.append("")
    out.append("std::span<const ::ctxmgr::object::DispatchTable* const> DispatchTables() {")
    out.append("  static constexpr const ::ctxmgr::object::DispatchTable* kTables[] = {")
    for interface in model["interfaces"]:
        out.append(f"      &kTable_{interface['name']},")
    out.append("  };")
    out.append("  return kTables;")
    out.append("}")
    out.append("")
    out.append(f"}}  // namespace {info_namespace}")
    return "\n".join(out) + "\n"


# ---------------------------------------------------------------------------------------------
# The machine-readable description

def emit_json(model):
    def param(p):
        return {"name": p["name"], "type": p["type"], "enum": p["enum"], "vt": p["vt_name"],
                "cxx_type": p["cxx_type"], "direction": p["direction"], "retval": p["retval"],
                "optional": p["optional"]}

    def member(m):
        return {"name": m["name"], "kind": m["kind"], "cxx_name": m["cxx_name"],
                "dispid": m["dispid"], "slot": m["slot"], "params": [param(p) for p in m["params"]]}

    description = {
        "library": dict(model["library"], uuid="{" + model["library"]["uuid"] + "}"),
        "appid": ({"name": model["appid"]["name"], "uuid": "{" + model["appid"]["uuid"] + "}"}
                  if model["appid"] else None),
        "enums": [{"name": e["name"], "members": e["members"]} for e in model["enums"]],
        "interfaces": [{
            "name": i["name"], "uuid": "{" + i["uuid"] + "}", "kind": i["kind"], "base": i["base"],
            "in_library": i["in_library"], "has_dispatch": i["has_dispatch"],
            "is_event": i["is_event"], "members": [member(m) for m in i["members"]],
        } for i in model["interfaces"]],
        "coclasses": [{
            "name": c["name"], "uuid": "{" + c["uuid"] + "}", "served": c["served"],
            "class": c["class"], "progid": c["progid"],
            "version_progid": f"{c['progid']}.{model['library']['major']}" if c["progid"] else None,
            "text": c["text"], "default": c["default"], "source": c["source"],
        } for c in model["coclasses"]],
    }
    return json.dumps(description, indent=2) + "\n"


def write(path, text):
    with open(path + ".tmp", "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(path + ".tmp", path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("source")
    parser.add_argument("--out", required=True, help="folder for the generated files")
    parser.add_argument("--stem", required=True, help="file name stem, e.g. ctxmgr")
    parser.add_argument("--namespace", default="ctxmgr", help="namespace of the interfaces")
    parser.add_argument("--info-namespace", default="ctxmgr::resources",
                        help="namespace of the library and class records and the table list")
    args = parser.parse_args()
    try:
        with open(args.source, encoding="utf-8") as f:
            text = f.read()
        model = finish(Parser(args.source, text).parse())
    except SourceError as error:
        print(error, file=sys.stderr)
        return 1
    except OSError as error:
        print(f"{args.source}: error: {error.strerror}", file=sys.stderr)
        return 1
    os.makedirs(args.out, exist_ok=True)
    name = os.path.basename(args.source)
    outputs = {
        f"{args.stem}_interfaces.h": emit_interfaces(model, args.stem, args.namespace, args.info_namespace, name),
        f"{args.stem}_dispatch.h": emit_dispatch_header(model, args.stem, args.namespace, args.info_namespace, name),
        f"{args.stem}_dispatch.cc": emit_dispatch_source(model, args.stem, args.namespace, args.info_namespace, name),
        f"{args.stem}_typelib.json": emit_json(model),
    }
    for file_name, content in outputs.items():
        write(os.path.join(args.out, file_name), content)
    return 0


if __name__ == "__main__":
    sys.exit(main())
