/*
 * Composes the live windows' view trees into one screen buffer. lqComposeScreen clears the buffer
 * to opaque black and hands each window to lqComposeWindow, which starts the recursive composeView
 * walk. composeView turns point frames into pixel rectangles and passes each view's contents to
 * lqDrawImage, which clips, samples the nearest source pixel and blends. All three share
 * per-thread scratch lists, so composing on one thread never disturbs another's lists.
 */
#include "host/backends/lqCompositor.h"

#include <cmath>
#include <cstring>
#include <deque>
#include <vector>

#include "host/uikit/UIApplication.h"
#include "host/uikit/UIView.h"
#include "host/uikit/UIWindow.h"

namespace {

// First pixel whose centre is at or after `edge`.
int firstCovered(double edge) { return static_cast<int>(std::ceil(edge - 0.5)); }

// Lists reused from screen to screen so that composing allocates nothing
// once warm: the subviews of each depth of the tree, the windows, and the
// source columns of a scaled image. A deque keeps each depth's list in place
// while deeper ones are added.
struct Scratch {
    // Indexed by tree depth, so a recursive call fills its own list and never overwrites its
    // parent's list while that list is still being walked.
    std::deque<std::vector<Ref<UIView>>> subviews;
    std::vector<Ref<UIWindow>> windows;
    std::vector<int> columns;
};

Scratch& scratch() {
    thread_local Scratch s;
    return s;
}

// Draws the view, then its subviews on top in list order, with parentAlpha already holding the
// product of every ancestor's alpha.
void composeView(lqImageBuffer& screen, UIView* view, CGPoint parentOrigin, double parentAlpha, float scale,
                 size_t depth) {
    // Returning here also skips every descendant, so hiding a view hides its whole subtree.
    if (view->isHidden() || view->alpha() <= 0) return;
    double alpha = parentAlpha * view->alpha();
    CGRect frame = view->frame();
    CGPoint at{parentOrigin.x + frame.origin.x, parentOrigin.y + frame.origin.y};
    if (const lqImageBuffer* contents = view->compositedContents()) {
        CGRect px{{at.x * scale, at.y * scale}, {frame.size.width * scale, frame.size.height * scale}};
        // The alpha goes from 0..1 to 0..255 with rounding, so 0.5 gives 128.
        lqDrawImage(screen, *contents, px, static_cast<int>(std::lround(alpha * 255)), view->isLayerOpaque());
    }
    CGRect b = view->bounds();
    // Subviews are placed relative to the bounds origin, so a nonzero bounds origin shifts all
    // children the opposite way.
    CGPoint origin{at.x - b.origin.x, at.y - b.origin.y};
    // Retained while drawing: compositing calls no user code, but stay safe.
    std::deque<std::vector<Ref<UIView>>>& lists = scratch().subviews;
    if (lists.size() <= depth) lists.resize(depth + 1);
    std::vector<Ref<UIView>>& subs = lists[depth];
    const std::vector<Ref<UIView>>& live = view->subviewList();
    // Iterates a retained copy, not the live list, which stays untouched during the loop.
    subs.assign(live.begin(), live.end());
    for (const Ref<UIView>& s : subs) composeView(screen, s.get(), origin, alpha, scale, depth + 1);
    // Releases the references but keeps the capacity for the next screen.
    subs.clear();
}

}  // namespace

void lqDrawImage(lqImageBuffer& dst, const lqImageBuffer& src, CGRect rect, int alpha, bool ignoreSourceAlpha) {
    if (src.empty() || dst.empty() || alpha <= 0) return;
    if (alpha > 255) alpha = 255;
    double x0 = rect.origin.x, y0 = rect.origin.y;
    double w = rect.size.width, h = rect.size.height;
    // The negated test also rejects NaN sizes.
    if (!(w > 0) || !(h > 0)) return;
    // Covers the pixels whose centres lie in [x0, x0+w). For x0=2.3 and w=1.2, px0=ceil(1.8)=2 and
    // px1=ceil(3.0)=3, so only pixel 2 is drawn.
    int px0 = std::max(0, firstCovered(x0)), px1 = std::min(dst.width, firstCovered(x0 + w));
    int py0 = std::max(0, firstCovered(y0)), py1 = std::min(dst.height, firstCovered(y0 + h));
    if (px0 >= px1 || py0 >= py1) return;
    // The GL layer, every refresh: opaque, unscaled, on whole pixels. Copy rows.
    if (ignoreSourceAlpha && alpha == 255 && w == src.width && h == src.height && x0 == std::floor(x0) &&
        y0 == std::floor(y0)) {
        int ox = static_cast<int>(x0), oy = static_cast<int>(y0);
        for (int py = py0; py < py1; ++py) {
            uint8_t* d = dst.at(px0, py);
            std::memcpy(d, src.at(px0 - ox, py - oy), static_cast<size_t>(px1 - px0) * 4);
            // memcpy copied the source alpha, so each pixel is forced opaque again.
            for (int px = px0; px < px1; ++px, d += 4) d[3] = 255;
        }
        return;
    }
    std::vector<int>& sxs = scratch().columns;
    sxs.resize(static_cast<size_t>(px1 - px0));
    for (int px = px0; px < px1; ++px) {
        // Nearest sample at the pixel centre. With a 10-wide source drawn 20 wide from x0=0, pixel
        // 5 gives floor(5.5*0.5)=2.
        int sx = static_cast<int>(std::floor((px + 0.5 - x0) * src.width / w));
        sxs[static_cast<size_t>(px - px0)] = std::min(std::max(sx, 0), src.width - 1);
    }
    for (int py = py0; py < py1; ++py) {
        int sy = static_cast<int>(std::floor((py + 0.5 - y0) * src.height / h));
        sy = std::min(std::max(sy, 0), src.height - 1);
        const uint8_t* srow = src.row(sy);
        uint8_t* d = dst.at(px0, py);
        for (int px = px0; px < px1; ++px, d += 4) {
            const uint8_t* s = srow + static_cast<size_t>(sxs[static_cast<size_t>(px - px0)]) * 4;
            int sa = ignoreSourceAlpha ? 255 : s[3];
            // Rounds the product. For sa=255 and alpha=128, (32640+127)/255 gives 128.
            int a = alpha == 255 ? sa : (sa * alpha + 127) / 255;
            if (a == 0) continue;
            if (a == 255) {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
                d[3] = 255;
                continue;
            }
            int ia = 255 - a;
            d[0] = static_cast<uint8_t>((s[0] * a + d[0] * ia + 127) / 255);
            d[1] = static_cast<uint8_t>((s[1] * a + d[1] * ia + 127) / 255);
            d[2] = static_cast<uint8_t>((s[2] * a + d[2] * ia + 127) / 255);
            // An opaque destination stays opaque. For d[3]=255 and a=128 (ia=127), 128+127 gives
            // 255.
            d[3] = static_cast<uint8_t>(a + (d[3] * ia + 127) / 255);
        }
    }
}

void lqComposeWindow(lqImageBuffer& screen, UIWindow* window, float scale) {
    if (!window) return;
    // A window's frame is in screen points; its own origin is that of its
    // superview-less frame.
    composeView(screen, window, CGPointZero, 1.0, scale, 0);
}

void lqComposeScreen(lqImageBuffer& screen, int pixelWidth, int pixelHeight, float scale) {
    screen.resize(pixelWidth, pixelHeight);
    screen.fill(0, 0, 0, 255);
    std::vector<Ref<UIWindow>>& windows = scratch().windows;
    // Takes a retained snapshot of the live windows, drawn in list order.
    windows.assign(UIApplication::lqLiveWindows().begin(), UIApplication::lqLiveWindows().end());
    for (const Ref<UIWindow>& w : windows) lqComposeWindow(screen, w.get(), scale);
    windows.clear();
}
