// SPDX-License-Identifier: MIT
// A mouse for a compositor without input devices: clicks the left button at one place of the
// output, again and again until it is ended, as a player who clicks until something happens.
// The compositor tells a program of a new pointer only as it comes, so a first click may find
// the program not yet listening; the next one finds it. Usage: pointer_clicks X Y WIDTH HEIGHT,
// the place in an output of WIDTH x HEIGHT logical pixels.
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace {

constexpr uint32_t LeftButton = 0x110;  // BTN_LEFT
constexpr useconds_t Pause = 100 * 1000;

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) != 0) return;
    *static_cast<zwlr_virtual_pointer_manager_v1**>(data) = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}

void OnGlobalRemoved(void*, wl_registry*, uint32_t) {}

constexpr wl_registry_listener RegistryListener{OnGlobal, OnGlobalRemoved};

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 5) {
        std::fputs("usage: pointer_clicks X Y WIDTH HEIGHT\n", stderr);
        return 2;
    }
    const auto x = static_cast<uint32_t>(std::atoi(argv[1]));
    const auto y = static_cast<uint32_t>(std::atoi(argv[2]));
    const auto width = static_cast<uint32_t>(std::atoi(argv[3]));
    const auto height = static_cast<uint32_t>(std::atoi(argv[4]));
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fputs("pointer_clicks: no Wayland display\n", stderr);
        return 1;
    }
    zwlr_virtual_pointer_manager_v1* manager = nullptr;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &RegistryListener, &manager);
    wl_display_roundtrip(display);
    if (manager == nullptr) {
        std::fputs("pointer_clicks: the compositor offers no virtual pointer\n", stderr);
        return 1;
    }
    zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, nullptr);
    for (uint32_t time = 0; wl_display_roundtrip(display) != -1; time += 100) {
        // A pointer that moves in enters the window under it; one that stays sends nothing.
        zwlr_virtual_pointer_v1_motion_absolute(pointer, time, x + (time / 100) % 2, y, width, height);
        zwlr_virtual_pointer_v1_frame(pointer);
        zwlr_virtual_pointer_v1_button(pointer, time + 10, LeftButton, WL_POINTER_BUTTON_STATE_PRESSED);
        zwlr_virtual_pointer_v1_frame(pointer);
        zwlr_virtual_pointer_v1_button(pointer, time + 20, LeftButton, WL_POINTER_BUTTON_STATE_RELEASED);
        zwlr_virtual_pointer_v1_frame(pointer);
        ::usleep(Pause);
    }
    return 0;
}
