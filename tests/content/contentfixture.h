#pragma once

#include "support/testsandbox.h"

#include <QString>

// The content library's sandbox (see TestSandbox), with a small catalogue to fill it.
class ContentFixture : public TestSandbox
{
public:
    // A small catalogue: three designs with media, components, related items, colours.
    static QString catalogueScript();
};
