// SPDX-License-Identifier: MIT
#include "tests/support/x_desktop.h"

#include <QStandardPaths>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace tamrivo::testing {

namespace {

// Starts openbox on a private X server and lets a test ask about, minimise, click and open windows
// there over one xcb connection. The constructor brings up server, connection and window manager
// in that order, and started_ becomes true once openbox has managed a probe window. Questions are
// round trips through Atom and Property, polled with Within where the answer may come late. Events
// are not read in the background: ServerTime and StartupMessages call ReadEvents, which drains the
// queue into lastTime_ and startupMessages_.
template <typename Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
Owned<Reply> Own(Reply* reply)
{
    return Owned<Reply>(reply, &std::free);
}

// The same value is read from a window's WM_STATE and sent in WM_CHANGE_STATE.
constexpr uint32_t IconicState = 3;

}  // namespace

bool Desktop::Available()
{
    if (!XServer::Available()) return false;
    for (const char* tool : {"openbox", "xdotool"}) {
        if (QStandardPaths::findExecutable(tool).isEmpty()) return false;
    }
    return true;
}

Desktop::Desktop()
{
    if (!server_.Started()) return;
    connection_ = xcb_connect(server_.Display().toLatin1().constData(), nullptr);
    // A failed xcb_connect still returns a non-null object, which the destructor releases.
    // started_ stays false.
    if (xcb_connection_has_error(connection_)) return;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    // Startup-notification messages reach those who watch the root window's properties.
    const uint32_t rootEvents = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &rootEvents);
    // This window is never mapped. It exists so that ServerTime can change a property on it and
    // read the time from the resulting event.
    clock_ = xcb_generate_id(connection_);
    const uint32_t clockEvents = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, clock_, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &clockEvents);
    xcb_flush(connection_);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", server_.Display());
    environment.insert("HOME", windowManagerHome_.path());
    // With these variables gone, openbox falls back to folders under HOME, which is the temporary
    // one. Inherited values would lead it to the real user's folders.
    for (const char* folder : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) {
        environment.remove(folder);
    }
    windowManager_.setProcessEnvironment(environment);
    windowManager_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    windowManager_.start("openbox", {"--sm-disable"});
    const xcb_atom_t check = Atom("_NET_SUPPORTING_WM_CHECK");
    // The order matters: the check property shows that openbox has claimed the screen, and only
    // then is it worth probing with Manages. A failed step skips the ones after it.
    started_ = windowManager_.waitForStarted(5000) &&
               Within(10000, [&] { return !Property(root_, check, XCB_ATOM_WINDOW).empty(); }) && Manages();
}

// openbox claims the screen before it manages windows, and a window mapped in between is never
// managed (on a busy machine that can last seconds). It manages once a window of ours, mapped
// again until it is, shows up in its client list; that window then goes.
bool Desktop::Manages()
{
    const xcb_atom_t clients = Atom("_NET_CLIENT_LIST");
    const xcb_window_t probe = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, probe, root_, 0, 0, 100, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const auto listed = [&] {
        const std::vector<uint32_t> list = Property(root_, clients, XCB_ATOM_WINDOW);
        return std::find(list.begin(), list.end(), probe) != list.end();
    };
    bool managed = false;
    for (int attempt = 0; attempt < 60 && !managed; ++attempt) {
        // Mapping an already mapped window does nothing, so each attempt unmaps first to make a
        // fresh map request. The first unmap has no effect. With 60 attempts of about 500 ms, the
        // probe gives up after roughly 30 seconds.
        xcb_unmap_window(connection_, probe);
        xcb_map_window(connection_, probe);
        xcb_flush(connection_);
        managed = Within(500, listed);
    }
    xcb_destroy_window(connection_, probe);
    xcb_flush(connection_);
    // Waits until the probe has left the client list too, so that later queries don't meet it.
    return managed && Within(10000, [&] { return !listed(); });
}

// openbox is ended while its server still runs: server_ is declared before windowManager_ and its
// home folder, so it is destroyed after both.
Desktop::~Desktop()
{
    windowManager_.terminate();
    windowManager_.waitForFinished(5000);
    if (connection_ != nullptr) xcb_disconnect(connection_);
}

// The 0 passed for only_if_exists makes the server create an unknown name, so XCB_ATOM_NONE comes
// back only when the request itself fails.
xcb_atom_t Desktop::Atom(const char* name)
{
    const auto reply = Own(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// Returns the 32-bit values of a property, or an empty list when the window is gone, the property
// is missing or its type differs. The limit of 1024 counts 4-byte units, so at most 1024 values
// are read.
std::vector<uint32_t> Desktop::Property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    const auto reply = Own(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, property, type, 0, 1024), nullptr));
    if (!reply || reply->format != 32) return {};
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 12 bytes give 3 values.
    return std::vector<uint32_t>(values, values + xcb_get_property_value_length(reply.get()) / 4);
}

std::vector<xcb_window_t> Desktop::WindowsOf(qint64 pid, int timeoutMs)
{
    const xcb_atom_t clients = Atom("_NET_CLIENT_LIST");
    const xcb_atom_t pidAtom = Atom("_NET_WM_PID");
    std::vector<xcb_window_t> found;
    Within(timeoutMs, [&] {
        // Each poll starts afresh, so the result is one look at the client list and not a sum of
        // several. A window that closes between the list and the pid query yields no owner and is
        // passed over.
        found.clear();
        for (const xcb_window_t window : Property(root_, clients, XCB_ATOM_WINDOW)) {
            const std::vector<uint32_t> owner = Property(window, pidAtom, XCB_ATOM_CARDINAL);
            if (owner.size() == 1 && owner[0] == pid) found.push_back(window);
        }
        return !found.empty();
    });
    return found;
}

xcb_window_t Desktop::ActiveWindow()
{
    const std::vector<uint32_t> active = Property(root_, Atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    return active.empty() ? 0 : active[0];
}

bool Desktop::IsMinimised(xcb_window_t window)
{
    const xcb_atom_t wmState = Atom("WM_STATE");
    // WM_STATE serves as both the property's name and its type.
    const std::vector<uint32_t> state = Property(window, wmState, wmState);
    const std::vector<uint32_t> netState = Property(window, Atom("_NET_WM_STATE"), XCB_ATOM_ATOM);
    const bool hidden = std::ranges::find(netState, Atom("_NET_WM_STATE_HIDDEN")) != netState.end();
    return (!state.empty() && state[0] == IconicState) || hidden;
}

// Viewable means that the window and its ancestors are mapped; a window covered by others still
// counts. A window that no longer exists gives false.
bool Desktop::IsViewable(xcb_window_t window)
{
    const auto attributes = Own(
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

void Desktop::Minimise(xcb_window_t window)
{
    // ICCCM: a request to the window manager to iconify, as a minimise button makes.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = Atom("WM_CHANGE_STATE");
    event.data.data32[0] = IconicState;
    // Sent to the root with the substructure masks, the message reaches the window manager, which
    // holds the redirect there. Nothing waits for the result, so callers poll IsMinimised.
    xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection_);
}

void Desktop::ClickOn(xcb_window_t window)
{
    // Real input through the XTEST extension, so that the window manager sees a user's action.
    QProcess click;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", server_.Display());
    click.setProcessEnvironment(environment);
    // The point 100, 100 counts from the window's own corner. The click lands on whatever is on
    // top there.
    click.start("xdotool", {"mousemove", "--window", QString::number(window), "100", "100", "click", "1"});
    click.waitForFinished(10000);
}

xcb_window_t Desktop::OpenOtherWindow()
{
    const xcb_window_t window = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root_, 0, 0, 800, 600, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    const std::string title = "Another program";
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(title.size()), title.data());
    xcb_map_window(connection_, window);
    xcb_flush(connection_);
    others_.push_back(window);
    // The click is what asks for the focus, and it must wait until the window is shown or it would
    // hit something else. The id is returned even if the window does not show within 5 seconds.
    if (Within(5000, [&] { return IsViewable(window); })) ClickOn(window);
    return window;
}

void Desktop::ReadEvents()
{
    const xcb_atom_t begin = Atom("_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = Atom("_NET_STARTUP_INFO");
    while (xcb_generic_event_t* raw = xcb_poll_for_event(connection_)) {
        // Frees the event at the end of each pass, the continue paths included; notify and message
        // point into it.
        const auto event = Own(raw);
        // The top bit marks events sent by another client, as startup messages are: 161 becomes
        // 33, XCB_CLIENT_MESSAGE.
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_PROPERTY_NOTIFY) {
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(raw);
            if (notify->window == clock_) lastTime_ = notify->time;
            continue;
        }
        if (type != XCB_CLIENT_MESSAGE) continue;
        const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(raw);
        if (message->format != 8 || (message->type != begin && message->type != more)) continue;
        // A begin message drops any unfinished text.
        if (message->type == begin) partialMessage_.clear();
        const char* bytes = reinterpret_cast<const char*>(message->data.data8);
        const std::size_t length = strnlen(bytes, 20);
        partialMessage_.append(bytes, length);
        // A chunk holds 20 bytes, and one with a NUL in it ends the message. A text of 45 bytes
        // comes as 20, 20 and 5; one of 40 bytes needs a third chunk of length 0 to end it.
        if (length < 20) startupMessages_.push_back(std::exchange(partialMessage_, {}));
    }
}

// Returns 0 if the server's event does not arrive within 5 seconds. Other events read meanwhile
// are kept or dropped by ReadEvents as usual.
uint32_t Desktop::ServerTime()
{
    // A zero-length append changes nothing but makes the server report its time.
    lastTime_.reset();
    xcb_change_property(connection_, XCB_PROP_MODE_APPEND, clock_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(connection_);
    Within(5000, [&] {
        ReadEvents();
        return lastTime_.has_value();
    });
    return lastTime_.value_or(0);
}

// The list grows over the object's life and is never cleared, so a later call repeats the earlier
// messages.
std::vector<std::string> Desktop::StartupMessages()
{
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));  // all sent so far has come
    ReadEvents();
    return startupMessages_;
}

std::string Desktop::StartupIdOf(xcb_window_t window)
{
    const auto reply = Own(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, Atom("_NET_STARTUP_ID"), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
        nullptr));
    if (!reply || reply->format != 8) return {};
    // The property's bytes carry no guaranteed terminator, so the length is passed.
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
}

}  // namespace tamrivo::testing
