/*
 * Keeps the shown notices in a list, oldest first, each with its text, kind, host time of showing
 * and a sprite made later. Showing, clearing and lowering the count trim the list through
 * dropNotice, which also takes the sprite off the node. Each visit runs the layout before drawing
 * the children: it drops notices whose time is up, paints a texture and sprite for any notice
 * still without one, then places each in its column, stacked away from the chosen edge, with its
 * opacity set by the time left. One shared node lives in a file global, made on first request.
 */
#include "services/LQTournamentNotificationNode.h"

#include <algorithm>
#include <cmath>

#include "engine/core/CCDirector.h"
#include "engine/core/ccMacros.h"
#include "engine/sprites/CCSprite.h"
#include "engine/textures/CCTexture2D.h"
#include "host/foundation/NSDate.h"
#include "host/uikit/UIImage.h"
#include "host/uikit/lqOverlayPainter.h"

namespace {

LQTournamentNotificationNode* gNode = nullptr;

constexpr float kFontSize = 14;
constexpr float kPadding = 12;
constexpr float kAccentWidth = 5;

// The colour of the strip at the box's left; Message and any other kind share the last colour.
lqColor accentFor(LQNoticeKind kind) {
    switch (kind) {
        case LQNoticeKind::Score: return {72, 196, 110, 255};
        case LQNoticeKind::Forfeit: return {226, 86, 72, 255};
        case LQNoticeKind::Over: return {242, 186, 92, 255};
        case LQNoticeKind::Message: break;
    }
    return {90, 150, 240, 255};
}

}  // namespace

LQTournamentNotificationNode* LQTournamentNotificationNode::sharedNode() {
    if (!gNode)
        gNode = lqAllocInit<LQTournamentNotificationNode>([](LQTournamentNotificationNode* n) { return n->init(); });
    return gNode;
}

void LQTournamentNotificationNode::purgeSharedNode() {
    LQTournamentNotificationNode* n = gNode;
    gNode = nullptr;
    lqRelease(n);
}

LQTournamentNotificationNode::~LQTournamentNotificationNode() = default;

bool LQTournamentNotificationNode::init() {
    if (!CCNode::init()) return false;
    position_ = kLQNoticePositionTop;
    edgeInset_ = kEdgeMargin;
    maxNotices_ = kMaxNotices;
    return true;
}

void LQTournamentNotificationNode::setNoticePosition(int position) {
    position_ = position >= kLQNoticePositionTopLeft && position <= kLQNoticePositionBottomRight
                    ? position
                    : static_cast<int>(kLQNoticePositionTop);
}

void LQTournamentNotificationNode::setEdgeInset(float points) { edgeInset_ = std::max(0.0f, points); }

void LQTournamentNotificationNode::setMaxNotices(size_t count) {
    // A count of 0 becomes 1, and trimming from index 0 drops the oldest first.
    maxNotices_ = std::max<size_t>(1, count);
    while (notices_.size() > maxNotices_) dropNotice(0);
}

void LQTournamentNotificationNode::tournamentShowNotice(const LQTournamentNotice& notice) {
    if (notice.text.empty()) return;
    notices_.push_back({notice.text, notice.kind, lqHostTime(), nullptr});
    while (notices_.size() > maxNotices_) dropNotice(0);
}

void LQTournamentNotificationNode::tournamentClearNotices() {
    while (!notices_.empty()) dropNotice(notices_.size() - 1);
}

void LQTournamentNotificationNode::dropNotice(size_t index) {
    // Copied into a Ref before the erase, so the sprite outlives its list entry until removeChild.
    Ref<CCSprite> sprite = notices_[index].sprite;
    notices_.erase(notices_.begin() + static_cast<std::ptrdiff_t>(index));
    if (sprite) removeChild(sprite, true);
}

std::vector<std::string> LQTournamentNotificationNode::noticeTexts() const {
    NSTimeInterval now = lqHostTime();
    std::vector<std::string> texts;
    for (const Notice& n : notices_)
        if (now < n.shownAt + kNoticeDuration) texts.push_back(n.text);
    return texts;
}

std::vector<CCSprite*> LQTournamentNotificationNode::noticeSprites() const {
    std::vector<CCSprite*> sprites;
    for (const Notice& n : notices_)
        if (n.sprite) sprites.push_back(n.sprite);
    return sprites;
}

CCSprite* LQTournamentNotificationNode::makeSprite(const Notice& notice, float maxWidth) {
    float s = CC_CONTENT_SCALE_FACTOR();
    auto px = [s](float v) { return static_cast<int>(std::lround(v * s)); };
    // Measured in pixels at the content scale, then turned back into points.
    float textWidth = static_cast<float>(lqOverlayTextWidth(notice.text, px(kFontSize), true)) / s;
    float width = std::min(textWidth + 2 * kPadding + kAccentWidth, maxWidth);
    // With no measurable text (no fonts, say) the box is the padding and strip plus one point:
    // 2*12+5+1 = 30 points, never wider than maxWidth.
    if (width <= 2 * kPadding + kAccentWidth) width = std::min(maxWidth, 2 * kPadding + kAccentWidth + 1);
    lqImageBuffer image(px(width), px(kNoticeHeight));
    // An empty buffer gives no sprite; the layout skips the notice and tries again at the next
    // visit.
    if (image.empty()) return nullptr;
    lqOverlayFillRoundedRect(image, 0, 0, image.width, image.height, px(8), {20, 24, 36, 228});
    lqOverlayFillRect(image, px(4), px(6), px(kAccentWidth - 1), px(kNoticeHeight - 12), accentFor(notice.kind));
    lqOverlayDrawTextInRect(image, notice.text, px(kPadding + kAccentWidth - 2), 0,
                            px(width - 2 * kPadding - kAccentWidth + 2), image.height, px(kFontSize), true,
                            {255, 255, 255, 255}, lqTextAlign::Center);
    UIImage* picture = UIImage::imageWithBuffer(std::move(image), s, true);
    CCTexture2D* texture = lqCreate<CCTexture2D>([&](CCTexture2D* t) { return t->initWithImage(picture); });
    return texture ? CCSprite::spriteWithTexture(texture) : nullptr;
}

void LQTournamentNotificationNode::layoutNotices() {
    NSTimeInterval now = lqHostTime();
    // Walking backwards keeps lower indexes valid after each erase.
    for (size_t i = notices_.size(); i-- > 0;)
        if (now >= notices_[i].shownAt + kNoticeDuration) dropNotice(i);
    if (notices_.empty()) return;

    CGSize win = CCDirector::sharedDirector()->winSize();
    float maxWidth = win.width - 2 * kEdgeMargin;
    if (maxWidth <= 0) return;
    // Codes up to TopRight read as the top edge, and the code modulo 3 as the column.
    bool top = position_ <= kLQNoticePositionTopRight;
    int column = position_ % 3;  // 0 left, 1 centre, 2 right
    float offset = edgeInset_;
    for (Notice& n : notices_) {
        if (!n.sprite) {
            n.sprite = makeSprite(n, maxWidth);
            if (!n.sprite) continue;
            addChild(n.sprite);
        }
        CGSize size = n.sprite->contentSize();
        float x = column == 0   ? kEdgeMargin + size.width / 2
                  : column == 2 ? win.width - kEdgeMargin - size.width / 2
                                : win.width / 2;
        // The offset grows by each box's height and the spacing, so with inset 8 and height 24 the
        // second notice's near edge sits 36 points from the screen's edge.
        float y = top ? win.height - offset - size.height / 2 : offset + size.height / 2;
        n.sprite->setPosition(CGPointMake(x, y));
        NSTimeInterval left = n.shownAt + kNoticeDuration - now;
        // Inside the last half second the opacity scales down: 0.25 s left gives lround(127.5) =
        // 128.
        long opacity = left >= kFadeDuration ? 255 : std::lround(255 * left / kFadeDuration);
        n.sprite->setOpacity(static_cast<GLubyte>(std::clamp(opacity, 0L, 255L)));
        offset += size.height + kSpacing;
    }
}

void LQTournamentNotificationNode::visit() {
    // Placed first, so sprites made or dropped here already show in this frame's drawing.
    layoutNotices();
    CCNode::visit();
}
