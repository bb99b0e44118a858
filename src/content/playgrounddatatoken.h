#pragma once

#include <QObject>

// The object published as the data-store value current_playground_data: always the
// same instance, standing for the current playground record (PlaygroundData).
class PlaygroundDataToken : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
};
