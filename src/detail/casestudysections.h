#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The sections of the case-study screen, in the order of its footer bar: home and the
// five content views, each with its sub-state, and share, which has none.
namespace CaseStudySections {

inline const QString HOME = QStringLiteral("home");
inline const QString DETAILS = QStringLiteral("details");
inline const QString GALLERY = QStringLiteral("gallery");
inline const QString VIDEOS = QStringLiteral("videos");
inline const QString COMPONENTS = QStringLiteral("components");
inline const QString RELATED = QStringLiteral("related");
inline const QString SHARE = QStringLiteral("share");

struct Section
{
    QString key;
    QString state; // the sub-state it enters; empty for share
    QString icon;  // artwork of its button
    QString label;
    QString instance; // the button's instance name
};

const QList<Section> &all();
// The keys, in bar order.
QStringList keys();
// The sub-state of a section; empty for share and unknown keys.
QString stateOf(const QString &key);

} // namespace CaseStudySections
