#pragma once

#include <QString>
#include <functional>

// What the shell needs from subsystems that are built on top of it. The application
// fills these in before it creates ORVApp; tests fill in what they exercise. Unset
// members mean the service is not there.
struct AppServices
{
    // Prepares content path resolution (construction, first thing after focus set-up).
    std::function<void()> initContentPaths;
    // Opens the database and calls ready once, when it is first usable.
    std::function<void(std::function<void()> ready)> openDatabase;
    // Starts analytics and sends what is pending.
    std::function<void()> initAnalytics;
    // Records a tracking point by name: "app_open", "app_reenter" or "view_catalog".
    std::function<void(const QString &point)> track;
};
