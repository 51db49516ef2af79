// Renders view trees into a screen buffer. Both backends show exactly what
// this produces, so the same scene gives the same pixels headless and in a
// window.
//
// The screen starts opaque black. Every visible window (in the order the
// windows were made) is drawn at its frame, then its view tree: each view
// that is not hidden and has alpha above 0 draws its composited contents
// (layer contents, or an image view's image) scaled into its frame, then its
// subviews in order. Alphas multiply down the tree and with the contents'
// own alpha (ignored for an opaque layer); pixels are blended source-over in
// integer arithmetic. Scaling picks the nearest source pixel for each screen
// pixel whose centre lies in the destination rectangle, so contents whose
// pixel size matches their frame times the screen scale land unchanged.
#pragma once

#include "host/quartz/CGGeometry.h"
#include "host/uikit/lqImageBuffer.h"

class UIView;
class UIWindow;

// `screen` is resized to pixelWidth x pixelHeight; `scale` is pixels per point.
void lqComposeScreen(lqImageBuffer& screen, int pixelWidth, int pixelHeight, float scale);
// Draws one window over what `screen` holds.
void lqComposeWindow(lqImageBuffer& screen, UIWindow* window, float scale);
// Draws `src` into the pixel rectangle `rect` of `dst` with the given alpha
// (0..255) as above.
void lqDrawImage(lqImageBuffer& dst, const lqImageBuffer& src, CGRect rect, int alpha, bool ignoreSourceAlpha);
