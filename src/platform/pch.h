#pragma once
// Precompiled for every library: the Qt headers nearly every file includes.
#include <QByteArray>
#include <QGraphicsObject>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
