// Shared by the action tests: an interval action that writes what it is sent
// into a log, and a node that logs the callbacks actions make.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "engine/actions/CCActionInterval.h"
#include "engine/core/CCNode.h"

// Named apart: test programs link every test file of a directory together.
namespace acttest {

using Log = std::vector<std::string>;

// %g drops trailing zeros, so 0.5 logs as "0.5" and 1 as "1", which lets tests compare log lines
// as plain strings.
inline std::string fmtTime(float t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(t));
    return buf;
}

// Records each call the engine makes: update times go into times, and "name.start",
// "name.update(t)" and "name.stop" go into the shared log, so tests can check the order across
// probes.
class Probe : public CCActionInterval {
    CC_ACTION_CLASS(Probe)
public:
    // The log is borrowed and must outlive the probe. A null log turns logging off.
    static Probe* make(std::string name, ccTime d, Log* log) {
        Probe* p = CCActionInterval::actionWithDuration<Probe>(d);
        p->name = std::move(name);
        p->log = log;
        return p;
    }

    void startWithTarget(CCNode* target) override {
        CCActionInterval::startWithTarget(target);
        note("start");
    }
    // The time is stored and logged before onUpdate runs, so the callback already finds its own
    // time in times.
    void update(ccTime t) override {
        times.push_back(t);
        note("update(" + fmtTime(t) + ")");
        if (onUpdate) onUpdate(t);
    }
    void stop() override {
        note("stop");
        CCActionInterval::stop();
    }

    std::string name;
    Log* log = nullptr;
    std::vector<float> times;
    // When not null, the destructor sets this flag to true so a test can see the release. The bool
    // must outlive the probe.
    bool* freed = nullptr;
    std::function<void(float)> onUpdate;

protected:
    ~Probe() override {
        if (freed) *freed = true;
    }

private:
    void note(const std::string& what) {
        if (log) log->push_back(name + "." + what);
    }
};

class LogNode : public CCNode {
public:
    Log* log = nullptr;
    std::string name;
    bool* freed = nullptr;

    void hit() { note("hit"); }
    void hitNode(CCNode* n) { note("hitNode(" + nameOf(n) + ")"); }
    // The data pointer is read as a C string, so callers must pass null-terminated text.
    void hitData(CCNode* n, void* d) { note("hitData(" + nameOf(n) + "," + static_cast<const char*>(d) + ")"); }
    void hitObject(NSObject* o) { note("hitObject(" + nameOf(dynamic_cast<CCNode*>(o)) + ")"); }

    // A LogNode gives its own name, any other node gives "node", and null gives "null". A non-node
    // object passed to hitObject also becomes null through the dynamic_cast.
    static std::string nameOf(CCNode* n) {
        auto* l = dynamic_cast<LogNode*>(n);
        return l ? l->name : n ? "node" : "null";
    }

protected:
    ~LogNode() override {
        if (freed) *freed = true;
    }

private:
    void note(const std::string& s) {
        if (log) log->push_back(name + "." + s);
    }
};

inline LogNode* logNode(const char* name, Log* log) {
    LogNode* n = CCNode::node<LogNode>();
    n->name = name;
    n->log = log;
    return n;
}

}  // namespace acttest

using namespace acttest;
