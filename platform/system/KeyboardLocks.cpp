/*
 * Asks the X server for the Caps Lock state and tells it to release the lock. CapsLockOn and
 * ClearCapsLock each open a connection of their own, work on it through LockedCaps and let it
 * close on return, so no state is kept between calls. Without VELMORAN_XCB_XKB both are compiled
 * as stubs that return false.
 */
#include "platform/system/KeyboardLocks.h"

#include <cstdlib>

#if VELMORAN_XCB_XKB
#include <xcb/xcb.h>
// The XKB protocol header names a field "explicit", a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <memory>
#endif

namespace vel {

#if VELMORAN_XCB_XKB
namespace {

constexpr uint8_t kCapsLockMask = XCB_MOD_MASK_LOCK;

struct TXcbClose {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using TXcbConnection = std::unique_ptr<xcb_connection_t, TXcbClose>;

// A connection to the X server with the XKB extension ready; nullptr without one (no
// DISPLAY, a Wayland session without Xwayland, an old server).
TXcbConnection ConnectWithXkb() {
    if (!std::getenv("DISPLAY")) return nullptr;
    TXcbConnection connection(xcb_connect(nullptr, nullptr));
    // xcb_connect gives back an object even when connecting failed, so the error query decides;
    // the deleter releases that object too.
    if (!connection || xcb_connection_has_error(connection.get())) return nullptr;
    xcb_xkb_use_extension_reply_t* use = xcb_xkb_use_extension_reply(
        connection.get(),
        xcb_xkb_use_extension(connection.get(), XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION),
        nullptr);
    const bool supported = use && use->supported;
    std::free(use);
    return supported ? std::move(connection) : nullptr;
}

bool LockedCaps(xcb_connection_t* connection) {
    xcb_xkb_get_state_reply_t* state = xcb_xkb_get_state_reply(
        connection, xcb_xkb_get_state(connection, XCB_XKB_ID_USE_CORE_KBD), nullptr);
    const bool on = state && (state->lockedMods & kCapsLockMask);
    std::free(state);
    return on;
}

} // namespace

bool CapsLockOn() {
    const TXcbConnection connection = ConnectWithXkb();
    return connection && LockedCaps(connection.get());
}

bool ClearCapsLock() {
    const TXcbConnection connection = ConnectWithXkb();
    if (!connection) return false;
    if (!LockedCaps(connection.get())) return true;
    // The mask names the lock bits to change and the 0 after it their new values: Caps Lock goes
    // off, Num Lock stays as it is.
    xcb_xkb_latch_lock_state(connection.get(), XCB_XKB_ID_USE_CORE_KBD, kCapsLockMask, 0, 0, 0, 0,
                             0, 0);
    xcb_flush(connection.get());
    // The request has no reply. The server handles one connection's requests in order, so this
    // read already sees its effect.
    return !LockedCaps(connection.get());
}

#else

bool CapsLockOn() {
    return false;
}

bool ClearCapsLock() {
    return false;
}

#endif

} // namespace vel
