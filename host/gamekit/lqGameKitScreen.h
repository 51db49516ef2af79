// The full-screen overlay the game network's screens show: a title bar with
// a Done button, a subtitle, and a list of rows (a left and a right text),
// or a notice when the list is empty. Drawn into the view's layer, which the
// compositor lays over the game. Tapping Done (a touch that begins and ends
// on it) runs the done action.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/uikit/UIView.h"

class lqOverlayCanvas;

class lqGameKitScreenView : public UIView {
public:
    static lqGameKitScreenView* alloc_initWithFrame(CGRect frame);  // owned by the caller
    bool initWithFrame(CGRect frame) override;

    void setTitle(const std::string& t) {
        title_ = t;
        redraw();
    }
    const std::string& title() const { return title_; }
    void setSubtitle(const std::string& s) {
        subtitle_ = s;
        redraw();
    }
    void setRows(std::vector<std::pair<std::string, std::string>> rows) {
        rows_ = std::move(rows);
        redraw();
    }
    const std::vector<std::pair<std::string, std::string>>& rows() const { return rows_; }
    void setEmptyText(const std::string& t) {
        emptyText_ = t;
        redraw();
    }
    void setDoneAction(std::function<void()> action) { done_ = std::move(action); }

    // In this view's coordinates (points).
    CGRect doneButtonFrame() const;

    void setFrame(CGRect frame) override;
    void touchesBegan(NSSet* touches, UIEvent* event) override;
    void touchesMoved(NSSet*, UIEvent*) override {}
    void touchesEnded(NSSet* touches, UIEvent* event) override;
    void touchesCancelled(NSSet* touches, UIEvent* event) override;

protected:
    ~lqGameKitScreenView() override = default;

private:
    void redraw();
    void paint(lqOverlayCanvas& canvas) const;

    std::string title_;
    std::string subtitle_;
    std::string emptyText_;
    std::vector<std::pair<std::string, std::string>> rows_;
    std::function<void()> done_;
    bool pressed_ = false;
};
