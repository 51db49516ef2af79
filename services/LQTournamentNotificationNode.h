// The tournament client's engine adapter: the node that shows its in-game
// notices. The application installs the shared node as the director's
// notification node, which the director visits after the running scene each
// frame, so notices stand above every scene; the client is given the same
// node as its notice handler.
//
// Each notice is a rounded box with one line of text, drawn with the overlay
// painter into a texture of its own and shown by a sprite. Notices stack from
// the chosen edge (kept clear by the edge inset), oldest nearest to it; at most maxNotices() show (a new one
// drops the oldest). Each stays kNoticeDuration seconds of host time, fading
// over the last kFadeDuration, and goes whether or not the director is paused.
//
// It draws through the engine, so it lives above it, in services/.
#pragma once

#include <string>
#include <vector>

#include "engine/core/CCNode.h"
#include "host/foundation/NSFoundationTypes.h"
#include "host/services/LQTournamentClient.h"

class CCSprite;

class LQTournamentNotificationNode : public CCNode, public LQTournamentNoticeHandler {
public:
    static constexpr NSTimeInterval kNoticeDuration = 4.0;
    static constexpr NSTimeInterval kFadeDuration = 0.5;
    static constexpr size_t kMaxNotices = 3;
    // Points.
    // Low enough to fit between a game's top row of controls and what it
    // shows below them.
    static constexpr float kNoticeHeight = 24;
    static constexpr float kEdgeMargin = 8;
    static constexpr float kSpacing = 4;

    // The one node, made on first use.
    static LQTournamentNotificationNode* sharedNode();
    // Drops the shared node (tests); whoever still holds it keeps it.
    static void purgeSharedNode();

    bool init() override;

    // A LQNoticePosition code; others read as the top edge.
    int noticePosition() const { return position_; }
    void setNoticePosition(int position);
    // Points kept clear between the chosen edge and the nearest notice
    // (kEdgeMargin at first), so a game's controls along that edge stay in
    // view; negative values read as 0.
    float edgeInset() const { return edgeInset_; }
    void setEdgeInset(float points);
    // How many notices show at once (kMaxNotices at first, at least 1): a
    // game with little room along its edge keeps this low, so a stack never
    // reaches what stands below it.
    size_t maxNotices() const { return maxNotices_; }
    void setMaxNotices(size_t count);

    // LQTournamentNoticeHandler.
    void tournamentShowNotice(const LQTournamentNotice& notice) override;
    void tournamentClearNotices() override;
    void tournamentSetNoticePosition(int position) override { setNoticePosition(position); }

    // The notices on screen now, oldest first.
    std::vector<std::string> noticeTexts() const;
    // Their sprites, in the same order (made by the next visit).
    std::vector<CCSprite*> noticeSprites() const;

    // Drops notices whose time is up, makes and places the others' sprites, then draws.
    void visit() override;

protected:
    ~LQTournamentNotificationNode() override;

private:
    struct Notice {
        std::string text;
        LQNoticeKind kind;
        NSTimeInterval shownAt;
        Ref<CCSprite> sprite;
    };
    void dropNotice(size_t index);
    void layoutNotices();
    CCSprite* makeSprite(const Notice& notice, float maxWidth);

    std::vector<Notice> notices_;
    int position_ = kLQNoticePositionTop;
    float edgeInset_ = kEdgeMargin;
    size_t maxNotices_ = kMaxNotices;
};
