#pragma once

#include "support/testsandbox.h"
#include "testcollector.h"

#include "platform/settings.h"

#include <memory>

class AnalyticsClient;

// One test's reporting set-up: a sandbox (private storage and encrypted store in a
// temporary folder), a collector on 127.0.0.1 that the endpoint setting points at, the
// tracking id "UA-4242-7", the platform tag "ANDROID" and the Clock in manual time. The
// destructor ends reporting and gives back the settings and the real clock.
class AnalyticsFixture
{
public:
    AnalyticsFixture();
    ~AnalyticsFixture();
    AnalyticsFixture(const AnalyticsFixture &) = delete;
    AnalyticsFixture &operator=(const AnalyticsFixture &) = delete;

    TestCollector &collector() { return _collector; }
    TestSandbox &sandbox() { return *_sandbox; }

    // init() as the shell runs it, without the forced dispatch.
    AnalyticsClient *start();
    // As the application quitting and starting again: reporting ends, then starts anew.
    AnalyticsClient *restart();

    // Steps virtual time; the network replies that fall due come through the event loop.
    static void advance(qint64 ms);
    // The hits waiting in the queue, once the queue has written what it was given.
    static int queued();

private:
    Settings _savedSettings;
    std::unique_ptr<TestSandbox> _sandbox;
    TestCollector _collector;
};
