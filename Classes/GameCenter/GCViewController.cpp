/*
 * A bare view controller that forwards memory and unload events to its base and allows any
 * orientation except the two portrait ones.
 */
#include "Classes/GameCenter/GCViewController.h"

#include "host/uikit/UIView.h"

GCViewController* GCViewController::alloc_init() {
    return lqAllocInit<GCViewController>([](GCViewController* c) { return c->init(); });
}

bool GCViewController::shouldAutorotateToInterfaceOrientation(int interfaceOrientation) {
    return interfaceOrientation != UIInterfaceOrientationPortrait &&
           interfaceOrientation != UIInterfaceOrientationPortraitUpsideDown;
}

void GCViewController::didReceiveMemoryWarning() { UIViewController::didReceiveMemoryWarning(); }

void GCViewController::viewDidUnload() { UIViewController::viewDidUnload(); }

GCViewController::~GCViewController() = default;
