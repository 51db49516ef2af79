// The base of everything that takes touches: views, view controllers, windows
// and the application. A responder that does not handle a phase passes it on
// to its next responder, as the platform does.
#pragma once

#include "host/foundation/NSFoundationTypes.h"
#include "host/foundation/NSObject.h"

class UIEvent;

class UIResponder : public NSObject {
public:
    // View: its view controller if it is one's view, else its superview;
    // view controller: its view's superview; window: the application.
    virtual UIResponder* nextResponder() const { return nullptr; }

    // `touches` holds UITouch objects (NSSet elements are NSObject; cast them).
    virtual void touchesBegan(NSSet* touches, UIEvent* event) {
        if (UIResponder* n = nextResponder()) n->touchesBegan(touches, event);
    }
    virtual void touchesMoved(NSSet* touches, UIEvent* event) {
        if (UIResponder* n = nextResponder()) n->touchesMoved(touches, event);
    }
    virtual void touchesEnded(NSSet* touches, UIEvent* event) {
        if (UIResponder* n = nextResponder()) n->touchesEnded(touches, event);
    }
    virtual void touchesCancelled(NSSet* touches, UIEvent* event) {
        if (UIResponder* n = nextResponder()) n->touchesCancelled(touches, event);
    }

protected:
    ~UIResponder() override = default;
};
