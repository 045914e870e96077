/*
 * Grabs one key combination on the X11 root window and turns its key press events into a callback.
 * apply() is the entry point and can be repeated: it drops the earlier grab, asks m_wanted again,
 * looks up the keycode and grabs afresh. m_grabbed gates the event filter, which stays installed
 * from the first attempt with a known keycode until destruction.
 */
#include "x11_hot_key.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include <cstdlib>

namespace kv::host {

namespace {

Q_LOGGING_CATEGORY(lcHotKey, "kv.host.panel")

constexpr uint32_t kSpaceKeysym = 0x20;
// Control is 4 and Mod1 is 8, so the base mask is 12. With the extras below, the grabbed masks are
// 12, 28 (NumLock), 14 (CapsLock) and 30 (both).
constexpr uint16_t kModifiers = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
// NumLock (Mod2) and CapsLock (Lock): the same key with either on is the same hot key.
constexpr uint16_t kIgnored[] = {0, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK};

// Null without an application object or when Qt runs on a platform other than X11; callers take
// that as no hot key.
xcb_connection_t* connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootWindow(xcb_connection_t* c)
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    return screen ? screen->root : 0;
}

// The key that types a space on this keyboard; 0 when none does.
unsigned char spaceKeycode(xcb_connection_t* c)
{
    const xcb_setup_t* setup = xcb_get_setup(c);
    const int first = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* mapping =
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, uint8_t(count)), nullptr);
    if (!mapping)
        return 0;
    // The symbols lie inside the reply, perKey of them for each key in a row, so the reply is
    // freed only after the search. With a lowest keycode of 8, a match in row 57 gives keycode 65.
    const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping);
    const int perKey = mapping->keysyms_per_keycode;
    unsigned char found = 0;
    for (int key = 0; key < count && !found; ++key)
        for (int i = 0; i < perKey; ++i)
            if (symbols[key * perKey + i] == kSpaceKeysym) {
                found = static_cast<unsigned char>(first + key);
                break;
            }
    std::free(mapping);
    return found;
}

} // namespace

X11HotKey::X11HotKey(std::function<bool()> wanted, std::function<void()> onPress)
    : m_wanted(std::move(wanted)), m_onPress(std::move(onPress))
{}

X11HotKey::~X11HotKey()
{
    release();
    // The application object may already be gone when this destructor runs.
    if (m_filtering && qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
}

void X11HotKey::release()
{
    xcb_connection_t* c = connection();
    if (!m_grabbed || !c)
        return;
    const xcb_window_t root = rootWindow(c);
    for (const uint16_t extra : kIgnored)
        xcb_ungrab_key(c, m_keycode, root, kModifiers | extra);
    // xcb buffers requests, so without the flush the ungrabs could linger unsent.
    xcb_flush(c);
    m_grabbed = false;
}

void X11HotKey::apply()
{
    // Has to come before m_keycode is overwritten: after a keyboard layout change the old grab can
    // be undone only with the old code.
    release();
    if (!m_wanted || !m_wanted())
        return;
    xcb_connection_t* c = connection();
    if (!c) {
        qCDebug(lcHotKey) << "hot key: no X11 connection, none grabbed";
        return;
    }
    m_keycode = spaceKeycode(c);
    if (!m_keycode) {
        qCWarning(lcHotKey).noquote() << QStringLiteral("QX panneau : raccourci indisponible (0)");
        return;
    }
    if (!m_filtering) {
        qGuiApp->installNativeEventFilter(this);
        m_filtering = true;
    }
    const xcb_window_t root = rootWindow(c);
    int refused = 0;
    bool any = false;
    for (const uint16_t extra : kIgnored) {
        // Waits for the server's answer to each grab, so a refusal is known here and does not turn
        // up later in the event queue.
        xcb_generic_error_t* error =
            xcb_request_check(c, xcb_grab_key_checked(c, 1, root, kModifiers | extra, m_keycode, XCB_GRAB_MODE_ASYNC,
                                                      XCB_GRAB_MODE_ASYNC));
        if (error) {
            refused = error->error_code;
            std::free(error);
        } else {
            any = true;
        }
    }
    // All four variants or none: a partial grab would make the hot key depend on the lock keys.
    // Ungrabbing a variant that was refused does no harm, since the request affects this client's
    // grabs only.
    if (refused) {
        // Another client holds the combination: let go of the variants we got, say so once.
        for (const uint16_t extra : kIgnored)
            xcb_ungrab_key(c, m_keycode, root, kModifiers | extra);
        xcb_flush(c);
        qCWarning(lcHotKey).noquote() << QStringLiteral("QX panneau : raccourci indisponible (%1)").arg(refused);
        return;
    }
    m_grabbed = any;
    qCDebug(lcHotKey) << "hot key: Ctrl+Alt+Space grabbed, key" << m_keycode;
}

bool X11HotKey::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (!m_grabbed || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event sent by another client, so it is masked off before the type is
    // compared.
    if ((event->response_type & ~0x80) != XCB_KEY_PRESS)
        return false;
    const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
    // Asks only that Ctrl and Alt are among the bits set; state 28, with NumLock on, still gives
    // 12 after the mask.
    if (press->detail != m_keycode || (press->state & kModifiers) != kModifiers)
        return false;
    // Outside the event's own handling, as every other way of opening the panel.
    qCDebug(lcHotKey) << "hot key: pressed";
    if (m_onPress)
        QTimer::singleShot(0, qGuiApp, m_onPress);
    // True ends the event here, so Qt does not process the key press as well.
    return true;
}

} // namespace kv::host
