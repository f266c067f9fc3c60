#!/usr/bin/python3
"""A stand-in for xdg-desktop-portal's ScreenCast interface on the session bus, for the host's portal client.

It answers CreateSession, SelectSources, Start and OpenPipeWireRemote the way the portal does (each request
answers later, on its Request object's Response signal), with one monitor stream (node 42, 1280x720), or with
the user cancelling the picker (`cancel`), or with a portal that refuses the method (`refuse`). The method
org.vesmaro.Test.CloseSession ends the shared session as the desktop would (the Session's Closed signal).

Usage: fake_screencast_portal.py ok|cancel|refuse
"""
import os
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

MODE = sys.argv[1] if len(sys.argv) > 1 else "ok"
PATH = "/org/freedesktop/portal/desktop"


def sender_part(sender):
    return sender[1:].replace(".", "_")


class Request(dbus.service.Object):
    @dbus.service.signal("org.freedesktop.portal.Request", signature="ua{sv}")
    def Response(self, response, results):
        pass


class Session(dbus.service.Object):
    @dbus.service.method("org.freedesktop.portal.Session", in_signature="", out_signature="")
    def Close(self):
        portal.closed_by_client += 1

    @dbus.service.signal("org.freedesktop.portal.Session", signature="a{sv}")
    def Closed(self, details):
        pass


class Portal(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, PATH)
        self.bus = bus
        self.session = None
        self.closed_by_client = 0
        self.calls = []

    def answer(self, sender, options, response, results):
        path = f"{PATH}/request/{sender_part(sender)}/{options['handle_token']}"
        request = Request(self.bus, path)
        # The answer comes after the method returned, as from the real portal.
        GLib.timeout_add(20, lambda: (request.Response(dbus.UInt32(response), results), False)[1])
        return dbus.ObjectPath(path)

    @dbus.service.method("org.freedesktop.portal.ScreenCast", in_signature="a{sv}", out_signature="o",
                         sender_keyword="sender")
    def CreateSession(self, options, sender):
        self.calls.append("CreateSession")
        if MODE == "refuse":
            raise dbus.exceptions.DBusException("not allowed here", name="org.freedesktop.portal.Error.NotAllowed")
        handle = f"{PATH}/session/{sender_part(sender)}/{options['session_handle_token']}"
        self.session = Session(self.bus, handle)
        return self.answer(sender, options, 0, {"session_handle": dbus.String(handle)})

    @dbus.service.method("org.freedesktop.portal.ScreenCast", in_signature="oa{sv}", out_signature="o",
                         sender_keyword="sender")
    def SelectSources(self, session, options, sender):
        self.calls.append(f"SelectSources types={int(options['types'])} cursor={int(options.get('cursor_mode', 0))}")
        return self.answer(sender, options, 0, {})

    @dbus.service.method("org.freedesktop.portal.ScreenCast", in_signature="osa{sv}", out_signature="o",
                         sender_keyword="sender")
    def Start(self, session, parent, options, sender):
        self.calls.append("Start")
        if MODE == "cancel":
            return self.answer(sender, options, 1, {})
        stream = dbus.Struct((dbus.UInt32(42), {"size": dbus.Struct((dbus.Int32(1280), dbus.Int32(720)), signature="ii"),
                                                "source_type": dbus.UInt32(1)}), signature="ua{sv}")
        return self.answer(sender, options, 0, {"streams": dbus.Array([stream], signature="(ua{sv})")})

    @dbus.service.method("org.freedesktop.portal.ScreenCast", in_signature="oa{sv}", out_signature="h")
    def OpenPipeWireRemote(self, session, options):
        self.calls.append("OpenPipeWireRemote")
        read_end, write_end = os.pipe()
        os.close(write_end)
        return dbus.types.UnixFd(read_end)

    @dbus.service.method("org.vesmaro.Test", in_signature="", out_signature="as")
    def Calls(self):
        return self.calls

    @dbus.service.method("org.vesmaro.Test", in_signature="", out_signature="i")
    def ClosedByClient(self):
        return self.closed_by_client

    @dbus.service.method("org.vesmaro.Test", in_signature="", out_signature="")
    def CloseSession(self):
        if self.session:
            self.session.Closed({})


DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
portal = Portal(bus)
name = dbus.service.BusName("org.freedesktop.portal.Desktop", bus)
GLib.MainLoop().run()
