/*
 * Gives a test its own X connection: open connects and checks for XTEST, then moveTo, key and
 * button make real input through XTEST, and each call ends with sync so the server has made the
 * events before it returns. The connection lives as a void* cast back to Display* in one helper,
 * and close or the destructor ends it.
 */
#include "support/x_input.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace lqtest {

namespace {
Display* display(void* d) { return static_cast<Display*>(d); }
}  // namespace

XInput::~XInput() { close(); }

void XInput::close() {
    if (dpy_) XCloseDisplay(display(dpy_));
    dpy_ = nullptr;
}

bool XInput::open(const std::string& name, std::string* why) {
    dpy_ = XOpenDisplay(name.c_str());
    // On failure dpy_ stays null, so close does nothing; why must point to a string.
    if (!dpy_) {
        *why = "cannot connect to X display " + name;
        return false;
    }
    int event, error, major, minor;
    // Without XTEST the connection stays open until close.
    if (!XTestQueryExtension(display(dpy_), &event, &error, &major, &minor)) {
        *why = "the X server has no XTEST extension";
        return false;
    }
    return true;
}

void XInput::grabButtonForTheWindowManager(unsigned button, unsigned modifiers) {
    Display* d = display(dpy_);
    unsigned mask = 0;
    if (modifiers & kAlt) mask |= Mod1Mask;
    if (modifiers & kCtrl) mask |= ControlMask;
    if (modifiers & kShift) mask |= ShiftMask;
    // A passive grab matches the exact modifier state, so it is made four times: plain, with Caps
    // Lock, with Num Lock (Mod2) and with both.
    for (unsigned locks : {0u, unsigned(LockMask), unsigned(Mod2Mask), unsigned(LockMask | Mod2Mask)})
        XGrabButton(d, button, mask | locks, DefaultRootWindow(d), False,
                    ButtonPressMask | ButtonReleaseMask | ButtonMotionMask, GrabModeAsync, GrabModeAsync, None, None);
    sync();
}

unsigned long XInput::topLevelWindow() const {
    Display* d = display(dpy_);
    Window root = DefaultRootWindow(d), parent, *children = nullptr, found = None;
    unsigned n = 0;
    if (!XQueryTree(d, root, &root, &parent, &children, &n)) return None;
    for (unsigned i = 0; i < n; ++i) {
        XWindowAttributes a;
        // XQueryTree lists children bottom to top, so the last match kept is the topmost viewable
        // window.
        if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable && a.c_class == InputOutput)
            found = children[i];
    }
    if (children) XFree(children);
    return found;
}

void XInput::killClientOf(unsigned long window) {
    XKillClient(display(dpy_), window);
    sync();
}

void XInput::moveTo(unsigned long window, int x, int y) {
    Display* d = display(dpy_);
    int rx = 0, ry = 0;
    Window child;
    // The fake motion takes root coordinates; screen -1 means the current screen.
    XTranslateCoordinates(d, window, DefaultRootWindow(d), x, y, &rx, &ry, &child);
    XTestFakeMotionEvent(d, -1, rx, ry, CurrentTime);
    sync();
}

void XInput::key(Key which, bool down) {
    Display* d = display(dpy_);
    KeySym sym = which == Key::Alt ? XK_Alt_L : (which == Key::Ctrl ? XK_Control_L : XK_Shift_L);
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), down ? True : False, CurrentTime);
    sync();
}

void XInput::button(unsigned which, bool down) {
    XTestFakeButtonEvent(display(dpy_), which, down ? True : False, CurrentTime);
    sync();
}

void XInput::sync() { XSync(display(dpy_), False); }

}  // namespace lqtest
