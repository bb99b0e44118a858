#pragma once

#include "platform/displayobject.h"

// What the shell needs of the explore screen: a completion once its first content has
// loaded, a reset to the initial view and a scroll to the top of its list.
class ExploreScreen : public DisplayObject
{
    Q_OBJECT
public:
    using DisplayObject::DisplayObject;

    virtual void reset() = 0;
    virtual void scrollTop() = 0;
    virtual bool isReady() const = 0;
    // Whether the list holds every design yet: a large catalogue is first shown from a
    // first look at each section and replaced by the whole list a moment later.
    virtual bool hasWholeList() const { return true; }

signals:
    void ready();
};
