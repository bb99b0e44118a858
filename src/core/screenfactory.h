#pragma once

#include <QHash>
#include <functional>

class DisplayObject;

// Creates the screens and pages of the application. The shell knows them only by
// kind; the application registers a creator for each kind it has, so screens built in
// later subsystems slot in without the shell depending on them.
class ScreenFactory
{
public:
    enum class Kind { Explore, CaseStudy, Scan, Search, Videos, InfoPage, ContactPage };
    using Creator = std::function<DisplayObject *()>;

    static void registerCreator(Kind kind, Creator creator);
    static bool has(Kind kind);
    // A new screen of the kind, or nullptr when none is registered.
    static DisplayObject *create(Kind kind);
    static void clear();
};
