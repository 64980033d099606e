"""The bus contract of a type library, from the model typelib_source.py reads: the D-Bus
signature of every parameter, the introspection XML of every interface the bridge serves, and
the tables of docs/bus.md. The bridge (src/bus/) derives the same signatures from the dispatch
tables at run time; the integration test compares its live introspection with this XML."""

from xml.sax.saxutils import quoteattr

INTERFACE_PREFIX = "QXKVO."

# D-Bus type per variant type; a nullable BSTR travels with its presence.
SIGNATURES = {"VT_BSTR": "s", "VT_I4": "i", "VT_BOOL": "b", "VT_VARIANT": "v",
              "VT_DISPATCH": "o", "VT_UNKNOWN": "o"}
NULLABLE_STRING = "(bs)"

# The fixed interfaces of the bridge, described once here for the XML and the tables:
# (interface, path, [(kind, member, [(direction, type, name)])]).
FIXED = [
    ("QXKVO.ClassFactory", "/QXKVO", [
        ("method", "CreateInstance", [("in", "s", "class_id"), ("out", "i", "hr"),
                                      ("out", "o", "object")]),
        ("method", "Release", [("in", "o", "object"), ("in", "u", "count"), ("out", "i", "hr")]),
        ("method", "Interfaces", [("in", "o", "object"), ("out", "i", "hr"),
                                  ("out", "as", "interfaces")]),
    ]),
    ("QXKVO.Events", "/QXKVO", [
        ("method", "Advise", [("in", "o", "object"), ("in", "s", "event_interface"),
                              ("in", "o", "sink"), ("out", "i", "hr"), ("out", "u", "cookie")]),
        ("method", "Unadvise", [("in", "o", "object"), ("in", "s", "event_interface"),
                                ("in", "u", "cookie"), ("out", "i", "hr")]),
    ]),
    ("QXKVO.Service", "/QXKVO", [
        ("method", "Version", [("out", "i", "hr"), ("out", "s", "version")]),
    ]),
    ("QXKVO.Broadcast", "/QXKVO", [
        ("signal", "Message", [("out", "s", "message_name"), ("out", "s", "context_id"),
                               ("out", "u", "change_kind")]),
    ]),
    ("QXKVO.ClientObject", "a client's object", [
        ("signal", "Released", []),
    ]),
]


def signature(param):
    if param["vt_name"] == "VT_BSTR" and param["nullable"]:
        return NULLABLE_STRING
    return SIGNATURES[param["vt_name"]]


def served_interfaces(model):
    """The interfaces with a vtable, served as methods, and the event interfaces, as signals."""
    methods = [i for i in model["interfaces"] if i["kind"] != "dispinterface"]
    events = [i for i in model["interfaces"] if i["kind"] == "dispinterface" and i["members"]]
    return methods, events


def method_args(member):
    args = [("in", signature(p), p["name"]) for p in member["params"] if p["direction"] == "in"]
    args.append(("out", "i", "hr"))
    args.extend(("out", signature(p), p["name"]) for p in member["params"]
                if p["direction"] == "out")
    return args


def signal_args(member):
    return [("out", signature(p), p["name"]) for p in member["params"]]


def interface_xml(name, entries):
    out = [f"  <interface name={quoteattr(name)}>"]
    for kind, member, args in entries:
        out.append(f"    <{kind} name={quoteattr(member)}>")
        for direction, type_, arg in args:
            if kind == "signal":
                out.append(f"      <arg type={quoteattr(type_)} name={quoteattr(arg)}/>")
            else:
                out.append(f"      <arg type={quoteattr(type_)} name={quoteattr(arg)} "
                           f"direction={quoteattr(direction)}/>")
        out.append(f"    </{kind}>")
    out.append("  </interface>")
    return out


def model_entries(model):
    """(interface name, entries) for every interface of the type library, in source order."""
    methods, events = served_interfaces(model)
    result = []
    for interface in model["interfaces"]:
        if interface in methods:
            entries = [("method", m["cxx_name"], method_args(m)) for m in interface["all_members"]]
        elif interface in events:
            entries = [("signal", m["name"], signal_args(m)) for m in interface["members"]]
        else:
            continue
        result.append((INTERFACE_PREFIX + interface["name"], entries))
    return result


def emit_xml(model, source_name):
    out = ['<!DOCTYPE node PUBLIC "-//freedesktop//DTD D-BUS Object Introspection 1.0//EN"',
           ' "http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd">',
           f"<!-- The bus interfaces of {model['library']['name']}, generated from {source_name} "
           "by typelib_gen.py: do not edit. -->",
           "<node>"]
    for name, _, entries in FIXED:
        out.extend(interface_xml(name, entries))
    for name, entries in model_entries(model):
        out.extend(interface_xml(name, entries))
    out.append("</node>")
    return "\n".join(out) + "\n"


def arg_list(args, direction):
    chosen = [f"`{t}` {n}" for d, t, n in args if d == direction]
    return ", ".join(chosen) if chosen else "—"


def emit_tables(model):
    """The generated part of docs/bus.md: one table per interface."""
    out = []
    for name, path, entries in FIXED:
        out.append(f"### `{name}` ({path})")
        out.append("")
        out.extend(member_table(entries))
    for name, entries in model_entries(model):
        kind = "signals to the sink" if entries and entries[0][0] == "signal" else "methods"
        out.append(f"### `{name}` ({kind})")
        out.append("")
        out.extend(member_table(entries))
    return out


def member_table(entries):
    out = ["| Member | Kind | In | Out |", "|---|---|---|---|"]
    for kind, member, args in entries:
        if kind == "signal":
            out.append(f"| `{member}` | signal | — | {arg_list(args, 'out')} |")
        else:
            out.append(f"| `{member}` | method | {arg_list(args, 'in')} | {arg_list(args, 'out')} |")
    out.append("")
    return out


BEGIN = "<!-- begin generated tables: typelib_gen.py --bus-docs; do not edit by hand -->"
END = "<!-- end generated tables -->"


def spliced_markdown(text, model):
    """`text` (docs/bus.md) with the part between the markers replaced by the tables."""
    start = text.find(BEGIN)
    end = text.find(END)
    if start < 0 or end < start:
        raise ValueError("docs/bus.md lacks the generated-tables markers")
    tables = "\n".join(emit_tables(model))
    return text[:start + len(BEGIN)] + "\n\n" + tables + "\n" + text[end:]
