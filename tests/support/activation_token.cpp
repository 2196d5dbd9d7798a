// SPDX-License-Identifier: MIT
// Asks the Wayland compositor for an activation token, as a launcher does before it starts a
// program, and prints it. Usage: activation_token APP_ID. Status 1 if none is given.
#include "xdg-activation-v1-client-protocol.h"

#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Finds the compositor's activation object, asks it for one token in the name of the given app id,
// and prints that token. The listeners run inside the roundtrip and dispatch calls in main and
// hand their results back through the data pointer, OnGlobal into a Globals and OnDone into a
// string, both of them locals of main. The registry must therefore be read before the request is
// made, and the request committed before main waits for its answer.
struct Globals {
    xdg_activation_v1* activation = nullptr;
};

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    if (std::strcmp(interface, xdg_activation_v1_interface.name) != 0) return;
    static_cast<Globals*>(data)->activation =
        static_cast<xdg_activation_v1*>(wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
}

void OnGlobalRemoved(void*, wl_registry*, uint32_t) {}

constexpr wl_registry_listener RegistryListener{OnGlobal, OnGlobalRemoved};

void OnDone(void* data, xdg_activation_token_v1*, const char* token) { *static_cast<std::string*>(data) = token; }

constexpr xdg_activation_token_v1_listener TokenListener{OnDone};

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fputs("usage: activation_token APP_ID\n", stderr);
        return 2;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fputs("activation_token: no Wayland display\n", stderr);
        return 1;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &RegistryListener, &globals);
    // Blocks until the compositor has answered the registry request, so OnGlobal has seen what it
    // announced; without this wait the pointer tested next would still be null.
    wl_display_roundtrip(display);
    if (globals.activation == nullptr) {
        std::fputs("activation_token: the compositor offers no xdg_activation_v1\n", stderr);
        return 1;
    }
    std::string token;
    xdg_activation_token_v1* request = xdg_activation_v1_get_activation_token(globals.activation);
    xdg_activation_token_v1_add_listener(request, &TokenListener, &token);
    xdg_activation_token_v1_set_app_id(request, argv[1]);
    xdg_activation_token_v1_commit(request);
    // The empty string doubles as "no answer yet". A dispatch that returns -1 means the connection
    // failed: the loop ends with the token still empty, which gives status 1 below.
    while (token.empty() && wl_display_dispatch(display) != -1) {
    }
    xdg_activation_token_v1_destroy(request);
    xdg_activation_v1_destroy(globals.activation);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    if (token.empty()) return 1;
    std::printf("%s\n", token.c_str());
    return 0;
}
