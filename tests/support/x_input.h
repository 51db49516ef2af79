// Real X input for window tests: a second client of the test's X server that
// moves the pointer, presses keys and buttons through the XTEST extension (the
// server makes the same events a hand on a mouse would), and can hold a
// passive grab on the root window as a window manager does for its own
// bindings (Alt plus a button moves the window on many desktops). Xlib stays
// in x_input.cpp: its macros (None, Bool, Status, ...) would clash here.
#pragma once

#include <string>

namespace lqtest {

class XInput {
public:
    enum class Key { Alt, Ctrl, Shift };
    // The window manager's modifiers for a grab.
    enum Modifier : unsigned { kAlt = 1, kCtrl = 2, kShift = 4 };

    XInput() = default;
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;
    ~XInput();

    bool open(const std::string& display, std::string* why);
    // Before the server goes: Xlib ends the process when a connection breaks.
    void close();

    // The window manager's binding: `button` with `modifiers` anywhere on the
    // screen goes to this client, never to the window under the pointer. Num
    // Lock and Caps Lock do not change that, as with a real window manager.
    void grabButtonForTheWindowManager(unsigned button, unsigned modifiers);

    // The one viewable top-level window on the screen (the program's, with no
    // window manager framing it); 0 when there is none.
    unsigned long topLevelWindow() const;

    // Ends the connection of the client that made `window`, as a user's
    // xkill does: the server closes it, and that client's next call to the
    // server finds its display gone.
    void killClientOf(unsigned long window);

    // Moves the pointer to (x, y) in `window`'s pixels.
    void moveTo(unsigned long window, int x, int y);
    void key(Key which, bool down);
    void button(unsigned which, bool down);

    // Once the server has answered, the events it made for the input are in
    // the other clients' sockets.
    void sync();

private:
    void* dpy_ = nullptr;  // Display*
};

}  // namespace lqtest
