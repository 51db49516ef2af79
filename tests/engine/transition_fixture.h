// Scenes that record their lifecycle, and a director fixture that runs scene
// transitions frame by frame.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "director_fixture.h"
#include "engine/core/CCScene.h"
#include "engine/core/CCTouchDispatcher.h"
#include "engine/transitions/CCTransition.h"

namespace transtest {

using Log = std::vector<std::string>;

class TracedScene : public CCScene {
public:
    std::string name;
    Log* log = nullptr;
    bool logVisits = false;
    bool* freed = nullptr;
    int enters = 0, exits = 0, didFinish = 0, cleanups = 0;

    void onEnter() override {
        ++enters;
        note("onEnter");
        CCScene::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        ++didFinish;
        note("didFinish");
        CCScene::onEnterTransitionDidFinish();
    }
    void onExit() override {
        ++exits;
        note("onExit");
        CCScene::onExit();
    }
    void cleanup() override {
        ++cleanups;
        note("cleanup");
        CCScene::cleanup();
    }
    void visit() override {
        if (logVisits && visible_) note("visit");
        CCScene::visit();
    }

protected:
    ~TracedScene() override {
        if (freed) *freed = true;
    }

private:
    void note(const char* what) {
        if (log) log->push_back(name + "." + what);
    }
};

class TransitionFixture : public DirectorFixture {
protected:
    void TearDown() override {
        DirectorFixture::TearDown();
        // Tests that stop mid-transition leave touch dispatch off.
        CCTouchDispatcher::sharedDispatcher()->setDispatchEvents(true);
    }

    TracedScene* traced(const char* name) {
        TracedScene* s = CCScene::node<TracedScene>();
        s->name = name;
        s->log = &log;
        return s;
    }

    // `scene` runs and has drawn one frame; the log starts empty.
    void start(CCScene* scene) {
        director->runWithScene(scene);
        refresh(1);
        log.clear();
    }

    // The director switches to the transition, and its actions take their
    // first (zero) step: from here each refresh moves them one sixtieth.
    void begin(CCTransitionScene* transition) {
        director->replaceScene(transition);
        refresh(2);
    }

    // Refreshes until the director runs `scene`; the number of frames, or -1
    // after `limit` frames.
    int framesUntilRunning(CCScene* scene, int limit) {
        for (int i = 1; i <= limit; ++i) {
            refresh(1);
            if (director->runningScene() == scene) return i;
        }
        return -1;
    }

    bool dispatching() const { return CCTouchDispatcher::sharedDispatcher()->dispatchEvents(); }

    Log log;
};

}  // namespace transtest
