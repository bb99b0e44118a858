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

signals:
    void ready();
};
