#!/usr/bin/env python3
"""Type library generator: reads one type source (*.types) and writes, from that one model,

  <stem>_interfaces.h   the C++ interface declarations, enums, GUID constants, class records
  <stem>_dispatch.h/.cc the dispatch tables and the invoke stubs of every vtable interface
  <stem>_proxies.h/.cc  the interface proxies that hand every call to a channel (the bus client)
  <stem>_typelib.json   the machine-readable description (bus bridge, docs)

The source format is described at the top of ctxmgr.types. A malformed source stops the
generator with "file:line: error: ..." and no output is written.
"""

import argparse
import json
import os
import sys

# The generator runs from the source tree at build time; it leaves no byte-code there.
sys.dont_write_bytecode = True
import typelib_bus  # noqa: E402
from typelib_source import STORAGE, Parser, SourceError, finish  # noqa: E402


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
           '#include "platform/object/type_library.h"', "",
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
    out.append("inline constexpr ::ctxmgr::object::LibraryInfo kLibrary = {")
    out.append(f"    {u16(lib['name'])}, {ns}::LIBID_{lib['name']}, {lib['major']}, {lib['minor']}, {lib['lcid']:#x},")
    if model["appid"]:
        out.append(f"    {u16(model['appid']['name'])}, &{ns}::APPID_{model['appid']['name']}}};")
    else:
        out.append("    u\"\", nullptr};")
    out.append("")
    out.append("inline constexpr ::ctxmgr::object::CoclassInfo kCoclasses[] = {")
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


def emit_dispatch_header(model, stem, namespace, info_namespace, source_name, folder="resources"):
    out = [f"// Dispatch tables of the type library {model['library']['name']}, generated from "
           f"{source_name}: do not edit.",
           "#pragma once", "",
           '#include "platform/object/dispatch_impl.h"',
           f'#include "{folder}/{stem}_interfaces.h"', "",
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
    if param["nullable"]:
        flags.append("::ctxmgr::object::kParamNullable")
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


def emit_dispatch_source(model, stem, namespace, info_namespace, source_name, folder="resources"):
    out = [f"// Dispatch tables of the type library {model['library']['name']}, generated from "
           f"{source_name}: do not edit.",
           f'#include "{folder}/{stem}_dispatch.h"', "",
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
# Interface proxies: each vtable interface implemented by handing its calls to a ProxyChannel

def derives_from_dispatch(model, interface):
    interfaces = {i["name"]: i for i in model["interfaces"]}
    while interface["base"] in interfaces:
        interface = interfaces[interface["base"]]
    return interface["base"] == "IDispatch"


def emit_proxies_header(model, stem, info_namespace, source_name):
    return "\n".join([
        f"// Interface proxies of the type library {model['library']['name']}, generated from "
        f"{source_name}: do not edit.",
        "#pragma once", "",
        "#include <span>", "",
        '#include "platform/object/interface_proxy.h"', "",
        f"namespace {info_namespace} {{", "",
        "// One proxy factory per interface with a vtable, in source order.",
        "std::span<const ::ctxmgr::object::ProxyFactory> ProxyFactories();", "",
        f"}}  // namespace {info_namespace}", ""])


def emit_proxy_member(member, index, namespace):
    params = ", ".join((f"{namespace}::" if p["enum"] else "") + f"{p['cxx_type']} {p['name']}"
                       for p in member["params"])
    lines = [f"  HRESULT {member['cxx_name']}({params}) override {{"]
    arguments = []
    after = []
    for position, p in enumerate(member["params"]):
        name = p["name"]
        if p["direction"] == "in":
            if p["enum"]:
                arguments.append(f"object::ProxyIn(static_cast<LONG>({name}))")
            else:
                arguments.append(f"object::ProxyIn({name})")
        elif p["enum"]:
            lines.append(f"    LONG e{position} = 0;")
            arguments.append(f"object::ProxyOut({name} ? &e{position} : nullptr, VT_I4)")
            after.append(f"    if (SUCCEEDED(hr) && {name}) *{name} = "
                         f"static_cast<{namespace}::{p['enum']}>(e{position});")
        else:
            arguments.append(f"object::ProxyOut({name}, {p['vt_name']})")
    if arguments:
        lines.append(f"    VARIANT arguments[] = {{{', '.join(arguments)}}};")
        call = f"channel_->ProxyCall(Table(), {index}, arguments)"
    else:
        call = f"channel_->ProxyCall(Table(), {index}, nullptr)"
    if after:
        lines.append(f"    const HRESULT hr = {call};")
        lines.extend(after)
        lines.append("    return hr;")
    else:
        lines.append(f"    return {call};")
    lines.append("  }")
    return lines


def emit_proxies_source(model, stem, namespace, info_namespace, source_name, folder):
    out = [f"// Interface proxies of the type library {model['library']['name']}, generated from "
           f"{source_name}: do not edit.",
           f'#include "{folder}/{stem}_proxies.h"', "",
           "#include <new>", "",
           f'#include "{folder}/{stem}_dispatch.h"', "",
           "namespace {", "",
           "using namespace ::ctxmgr;  // NOLINT: the platform's names, as the proxies use them", ""]
    interfaces = vtable_interfaces(model)
    for interface in interfaces:
        iname = f"{namespace}::{interface['name']}"
        out.append(f"class Proxy_{interface['name']} final : public {iname}, "
                   "public object::InterfaceProxy {")
        out.append(" public:")
        out.append(f"  explicit Proxy_{interface['name']}(object::ProxyChannel* channel) "
                   ": channel_(channel) {}")
        out.append(f"  void* Interface() override {{ return static_cast<{iname}*>(this); }}")
        out.append("  HRESULT QueryInterface(REFIID iid, void** object) override {")
        out.append("    return channel_->ProxyQueryInterface(iid, object);")
        out.append("  }")
        out.append("  ULONG AddRef() override { return channel_->ProxyAddRef(); }")
        out.append("  ULONG Release() override { return channel_->ProxyRelease(); }")
        if derives_from_dispatch(model, interface):
            out.extend([
                "  HRESULT GetTypeInfoCount(UINT* count) override {",
                "    return object::DispatchGetTypeInfoCount(count);",
                "  }",
                "  HRESULT GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {",
                "    return object::DispatchGetTypeInfo(index, info);",
                "  }",
                "  HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID, "
                "DISPID* dispids) override {",
                "    return object::DispatchGetIDsOfNames(Table(), iid, names, count, dispids);",
                "  }",
                "  HRESULT Invoke(DISPID dispid, REFIID iid, LCID, WORD flags, DISPPARAMS* params, "
                "VARIANT* result, EXCEPINFO*, UINT* argumentError) override {",
                f"    return object::DispatchInvoke(Table(), static_cast<{iname}*>(this), dispid, iid, "
                "flags, params, result, argumentError);",
                "  }"])
        for index, member in enumerate(interface["all_members"]):
            out.extend(emit_proxy_member(member, index, namespace))
        out.append("")
        out.append(" private:")
        out.append("  static const object::DispatchTable& Table() {")
        out.append(f"    return object::DispatchTraits<{iname}>::Table();")
        out.append("  }")
        out.append("  object::ProxyChannel* channel_;")
        out.append("};")
        out.append("")
        out.append(f"object::InterfaceProxy* Create_{interface['name']}(object::ProxyChannel* channel) {{")
        out.append(f"  return new (std::nothrow) Proxy_{interface['name']}(channel);")
        out.append("}")
        out.append("")
    out.append("}  // namespace")
    out.append("")
    out.append(f"namespace {info_namespace} {{")
    out.append("")
    out.append("std::span<const ::ctxmgr::object::ProxyFactory> ProxyFactories() {")
    out.append("  static const ::ctxmgr::object::ProxyFactory kFactories[] = {")
    for interface in interfaces:
        out.append(f"      {{&::ctxmgr::object::DispatchTraits<{namespace}::{interface['name']}>::Table(), "
                   f"&Create_{interface['name']}}},")
    out.append("  };")
    out.append("  return kFactories;")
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
                "optional": p["optional"], "nullable": p["nullable"]}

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
    parser.add_argument("--out", help="folder for the generated files")
    parser.add_argument("--stem", help="file name stem, e.g. ctxmgr")
    parser.add_argument("--bus-docs", metavar="DOCS",
                        help="write the bus contract instead: DOCS/<stem>-bus.xml and the tables "
                             "of DOCS/bus.md")
    parser.add_argument("--check", action="store_true",
                        help="with --bus-docs: only compare, and fail when the files differ")
    parser.add_argument("--folder", default="resources",
                        help="the owner's folder below src/, which the generated includes name")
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
    name = os.path.basename(args.source)
    if not args.stem or not (args.out or args.bus_docs):
        parser.error("--stem and one of --out or --bus-docs are required")
    if args.bus_docs:
        return bus_docs(model, args, name)
    os.makedirs(args.out, exist_ok=True)
    outputs = {
        f"{args.stem}_interfaces.h": emit_interfaces(
            model, args.stem, args.namespace, args.info_namespace, name),
        f"{args.stem}_dispatch.h": emit_dispatch_header(
            model, args.stem, args.namespace, args.info_namespace, name, args.folder),
        f"{args.stem}_dispatch.cc": emit_dispatch_source(
            model, args.stem, args.namespace, args.info_namespace, name, args.folder),
        f"{args.stem}_proxies.h": emit_proxies_header(
            model, args.stem, args.info_namespace, name),
        f"{args.stem}_proxies.cc": emit_proxies_source(
            model, args.stem, args.namespace, args.info_namespace, name, args.folder),
        f"{args.stem}_typelib.json": emit_json(model),
    }
    for file_name, content in outputs.items():
        write(os.path.join(args.out, file_name), content)
    return 0


def bus_docs(model, args, source_name):
    """Writes (or, with --check, compares) the bus contract files in the docs folder."""
    xml_path = os.path.join(args.bus_docs, f"{args.stem}-bus.xml")
    markdown_path = os.path.join(args.bus_docs, "bus.md")
    try:
        with open(markdown_path, encoding="utf-8") as f:
            markdown = f.read()
        wanted = {xml_path: typelib_bus.emit_xml(model, source_name),
                  markdown_path: typelib_bus.spliced_markdown(markdown, model)}
    except (OSError, ValueError) as error:
        print(f"{markdown_path}: error: {error}", file=sys.stderr)
        return 1
    stale = []
    for path, text in wanted.items():
        try:
            with open(path, encoding="utf-8") as f:
                current = f.read()
        except OSError:
            current = None
        if current == text:
            continue
        if args.check:
            stale.append(path)
        else:
            write(path, text)
    for path in stale:
        print(f"{path}: error: differs from what the type source gives; run "
              f"typelib_gen.py {args.source} --stem {args.stem} --bus-docs {args.bus_docs}",
              file=sys.stderr)
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main())
