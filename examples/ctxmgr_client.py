#!/usr/bin/python3
"""Drives the device-context manager service over D-Bus with python3-dbus (Debian's package):
creates a manager, lists the contexts of its manufacturer, expands a string in a context, and
listens for ContextAdded / ContextRemoved until interrupted (or for --listen seconds).

    ctxmgr_client.py [--bus system|session|ADDRESS] [--expand TEXT] [--context ID] [--listen SEC]

Every method answers its HRESULT first, then its outputs (docs/bus.md); objects travel as object
paths, and a VARIANT holding an object holds its path. Events come as signals to a path of this
program's own connection, which it hands to QXKVO.Events.Advise as the sink."""

import argparse
import sys

import dbus
import dbus.mainloop.glib
from gi.repository import GLib

SERVICE = "QXKVO.CtxSvc"
EVENTS = "QXKVO._DIQXKVOCtxMgrEvents"
SINK_PATH = "/QXKVO/Client/1"


def connect(where):
    if where == "system":
        return dbus.SystemBus()
    if where == "session":
        return dbus.SessionBus()
    return dbus.bus.BusConnection(where)


class Service:
    def __init__(self, bus):
        self.bus = bus
        root = bus.get_object(SERVICE, "/QXKVO")
        self.factory = dbus.Interface(root, "QXKVO.ClassFactory")
        self.events = dbus.Interface(root, "QXKVO.Events")

    def iface(self, path, name):
        return dbus.Interface(self.bus.get_object(SERVICE, path), "QXKVO." + name)

    def create(self, class_id):
        hr, path = self.factory.CreateInstance(class_id)
        check(hr, "CreateInstance " + class_id)
        return path


def check(hr, what):
    if hr < 0:
        sys.exit(f"error: 0x{hr & 0xFFFFFFFF:08X}: {what}")


def list_contexts(service, manager_path):
    manager = service.iface(manager_path, "DIQXKVOCtxMgr")
    hr, descriptions = manager.get_ContextDescriptions()
    check(hr, "ContextDescriptions")
    collection = service.iface(descriptions, "DIQXKVOCtxDescs")
    hr, count = collection.get_Count()
    check(hr, "Count")
    ids = []
    for index in range(1, count + 1):
        hr, item = collection.get_Item(index)
        check(hr, f"Item {index}")
        hr, context_id = service.iface(item, "DIQXKVOCtxDesc").get_ContextID()
        check(hr, "ContextID")
        ids.append(str(context_id))
    return ids


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bus", default="system", help="system, session or a D-Bus address")
    parser.add_argument("--expand", default="%WINDIR%\\System32", help="the text to expand")
    parser.add_argument("--context", default="", help="the context to expand it in")
    parser.add_argument("--listen", type=float, default=None,
                        help="seconds to listen for events (default: until interrupted)")
    options = parser.parse_args()

    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    service = Service(connect(options.bus))
    manager_path = service.create("QXKVO.CtxMgr")
    manager = service.iface(manager_path, "DIQXKVOCtxMgr")

    for context_id in list_contexts(service, manager_path):
        print("context", context_id)
    hr, expanded = manager.ExpandString(options.context, options.expand)
    check(hr, "ExpandString")
    print("expanded", expanded)

    def on_event(context_id, member=None):
        print(member, context_id, flush=True)

    for member in ("ContextAdded", "ContextRemoved"):
        service.bus.add_signal_receiver(on_event, signal_name=member, dbus_interface=EVENTS,
                                        path=SINK_PATH, member_keyword="member")
    hr, cookie = service.events.Advise(manager_path, EVENTS, dbus.ObjectPath(SINK_PATH))
    check(hr, "Advise")
    print("listening", flush=True)
    loop = GLib.MainLoop()
    if options.listen is not None:
        GLib.timeout_add(int(options.listen * 1000), loop.quit)
    try:
        loop.run()
    except KeyboardInterrupt:
        pass
    service.events.Unadvise(manager_path, EVENTS, cookie)
    service.factory.Release(manager_path, 1)


if __name__ == "__main__":
    main()
