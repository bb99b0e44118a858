/*
 * Builds the text of event hits and joins finished hits into one request body. eventHit() collects
 * its fields in a fixed order in one byte array, and appendField() encodes each value but not its
 * name.
 */
#include "analytics/measurementprotocol.h"

#include <QUrl>

namespace MeasurementProtocol {

namespace {
void appendField(QByteArray &line, const char *name, const QString &value)
{
    if (!line.isEmpty())
        line += '&';
    line += name;
    line += '=';
    // Encoding turns "&" into %26 and a line break into %0A, so a value cannot end its field or
    // its hit line.
    line += QUrl::toPercentEncoding(value);
}
} // namespace

QByteArray eventHit(const QString &trackingId, const QString &clientId, const QString &category,
                    const QString &action, const QString &label)
{
    QByteArray line;
    line.reserve(96 + category.size() + action.size() + label.size());
    line += "v=1";
    appendField(line, "tid", trackingId);
    appendField(line, "cid", clientId);
    line += "&t=event";
    appendField(line, "ec", category);
    appendField(line, "ea", action);
    appendField(line, "el", label);
    return line;
}

QByteArray batchBody(const QList<QByteArray> &hits)
{
    QByteArray body;
    qsizetype size = 0;
    for (const QByteArray &hit : hits)
        size += hit.size() + 1;
    body.reserve(size);
    for (const QByteArray &hit : hits) {
        if (!body.isEmpty())
            body += '\n';
        body += hit;
    }
    return body;
}

} // namespace MeasurementProtocol
