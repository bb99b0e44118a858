#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The wire form of event hits: each hit is one line of URL-encoded parameters (version,
// tracking id, client id, hit type and the three event fields), and a batch is up to
// MAX_HITS_PER_BATCH such lines joined by "\n" in one POST body.
namespace MeasurementProtocol {

inline constexpr int MAX_HITS_PER_BATCH = 20;
// The collector refuses a hit line above this size and a batch body above the next.
inline constexpr int MAX_HIT_BYTES = 8192;
inline constexpr int MAX_BATCH_BYTES = 16384;

// "v=1&tid=...&cid=...&t=event&ec=...&ea=...&el=..." with every value percent-encoded.
QByteArray eventHit(const QString &trackingId, const QString &clientId, const QString &category,
                    const QString &action, const QString &label);

// The lines joined by "\n", without a trailing line break.
QByteArray batchBody(const QList<QByteArray> &hits);

} // namespace MeasurementProtocol
