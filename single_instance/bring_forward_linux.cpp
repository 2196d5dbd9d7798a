// SPDX-License-Identifier: MIT
// On X11 with the startup-notification id, on Wayland with the xdg-activation token, which
// GTK launchers pass as the startup id.
#include "single_instance/bring_forward.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

// X11 follows the startup-notification protocol; Wayland hands the token to Qt's own
// activation (docs/design/single-instance.md).

namespace tamrivo {

namespace {

enum Atom { NetStartupId, Utf8String, NetActiveWindow, NetStartupInfoBegin, NetStartupInfo, AtomCount };
constexpr std::array<const char*, AtomCount> AtomNames = {
    "_NET_STARTUP_ID", "UTF8_STRING", "_NET_ACTIVE_WINDOW", "_NET_STARTUP_INFO_BEGIN", "_NET_STARTUP_INFO"};

// All the atoms in one round trip; false if the server gave any of them no answer.
bool InternAtoms(xcb_connection_t* connection, std::array<xcb_atom_t, AtomCount>& atoms)
{
    std::array<xcb_intern_atom_cookie_t, AtomCount> cookies{};
    for (std::size_t i = 0; i < AtomCount; ++i) {
        cookies[i] = xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(AtomNames[i])), AtomNames[i]);
    }
    bool all = true;
    for (std::size_t i = 0; i < AtomCount; ++i) {
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(connection, cookies[i], nullptr), &std::free);
        atoms[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        all = all && reply;
    }
    return all;
}

xcb_window_t RootOf(xcb_connection_t* connection, xcb_window_t window)
{
    const std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr), &std::free);
    return geometry ? geometry->root : xcb_window_t{XCB_WINDOW_NONE};
}

// A startup-notification message goes to the root window in pieces of 20 bytes, the first
// typed _NET_STARTUP_INFO_BEGIN and the rest _NET_STARTUP_INFO, ending with its 0 byte.
void SendStartupMessage(xcb_connection_t* connection, xcb_window_t root, xcb_window_t sender,
                        const std::array<xcb_atom_t, AtomCount>& atoms, const std::string& message)
{
    const std::size_t length = message.size() + 1;
    for (std::size_t sent = 0; sent < length; sent += 20) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = sender;
        event.type = sent == 0 ? atoms[NetStartupInfoBegin] : atoms[NetStartupInfo];
        std::memcpy(event.data.data8, message.c_str() + sent, std::min<std::size_t>(20, length - sent));
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&event));
    }
}

void RequestActivation(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window,
                       const std::array<xcb_atom_t, AtomCount>& atoms, uint32_t time)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atoms[NetActiveWindow];
    event.data.data32[0] = 1;  // the request comes from an application
    event.data.data32[1] = time;
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
}

// True if the window was activated with the id; false leaves the activation to Qt.
bool ActivateOnX11(QWidget& window, const std::string& startupId)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || startupId.empty()) return false;
    xcb_connection_t* connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window.winId());
    std::array<xcb_atom_t, AtomCount> atoms{};
    const xcb_window_t root = RootOf(connection, id);
    if (root == XCB_WINDOW_NONE || !InternAtoms(connection, atoms)) return false;

    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atoms[NetStartupId], atoms[Utf8String], 8,
                        static_cast<uint32_t>(startupId.size()), startupId.data());
    const uint32_t time = StartupIdTime(startupId);
    if (time != 0) RequestActivation(connection, root, id, atoms, time);
    SendStartupMessage(connection, root, id, atoms, "remove: ID=" + startupId);
    xcb_flush(connection);
    return time != 0;
}

}  // namespace

void BringForward(QWidget& window, const ActivationRequest& request)
{
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb") && ActivateOnX11(window, request.x11StartupId)) return;
    // GLib and GTK launchers on Wayland hand their activation token over in DESKTOP_STARTUP_ID.
    const std::string& token = request.waylandToken.empty() ? request.x11StartupId : request.waylandToken;
    if (platform.startsWith(QLatin1String("wayland")) && !token.empty()) {
        qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(token));
    }
    window.activateWindow();
}

}  // namespace tamrivo
