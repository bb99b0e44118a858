// Usage reporting's cost where the user could feel it.
//
// 1. trackEvent on the UI thread: 10,000 calls, each timed alone, with the queue's
//    thread writing behind them as in the app. Goal: p95 at most 0.1 ms.
// 2. Writing 10,000 hits to the durable queue: appended as fast as they come (the queue
//    groups them into few transactions) and one at a time, each waited for (a commit per
//    hit, the worst case). Compared with plain SQLite inserting the same rows in one
//    transaction on the calling thread.

#include "analytics/analyticsclient.h"
#include "analytics/analyticstracker.h"
#include "analytics/hitqueue.h"
#include "analytics/measurementprotocol.h"
#include "analytics/trackingpoints.h"
#include "platform/clock.h"
#include "platform/percentile.h"
#include "platform/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

namespace {

constexpr double kGoalP95Ms = 0.1;
constexpr int kHits = 10000;

QByteArray samplePayload(int i)
{
    return MeasurementProtocol::eventHit(
        QStringLiteral("UA-10000000-1"), QStringLiteral("6f1c2a9e-7b1d-4f0e-9c51-3a2b8d7e6f40"),
        QStringLiteral("view-playground-ANDROID"),
        QStringLiteral("pg-%1-view").arg(30000 + i % 400), QStringLiteral("view-playground"));
}

double plainSqliteMs(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr,
                 nullptr);
    sqlite3_exec(db,
                 "CREATE TABLE hits (id INTEGER PRIMARY KEY AUTOINCREMENT, made_at INTEGER NOT "
                 "NULL, payload BLOB NOT NULL)",
                 nullptr, nullptr, nullptr);
    std::vector<QByteArray> payloads;
    for (int i = 0; i < kHits; ++i)
        payloads.push_back(samplePayload(i));
    QElapsedTimer timer;
    timer.start();
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO hits (made_at, payload) VALUES (?, ?)", -1, &insert,
                       nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < kHits; ++i) {
        sqlite3_bind_int64(insert, 1, i);
        sqlite3_bind_blob(insert, 2, payloads[i].constData(), int(payloads[i].size()),
                          SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    Settings &settings = Settings::current();
    settings.storageDir = dir.filePath(QStringLiteral("storage"));
    // Nothing listens here: sending is not what is measured, and nothing leaves the machine.
    settings.analyticsEndpoint = QStringLiteral("http://127.0.0.1:9/collect");
    settings.analyticsReporting = QStringLiteral("on");

    // 1. trackEvent on the UI thread.
    AnalyticsTracker::init();
    if (!AnalyticsTracker::isReporting()) {
        std::fprintf(stderr, "bench_analytics: reporting did not start\n");
        return 1;
    }
    std::vector<double> calls;
    calls.reserve(kHits);
    for (int i = 0; i < kHits; ++i) {
        const QString id = QStringLiteral("PG-%1").arg(30000 + i % 400);
        QElapsedTimer timer;
        timer.start();
        TrackingPoints::playgroundViewed(id);
        calls.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (i % 100 == 0)
            QCoreApplication::processEvents();
    }
    AnalyticsTracker::client()->queue()->waitForWrites();
    AnalyticsTracker::shutdown();
    const double p50 = percentile(calls, 0.50);
    const double p95 = percentile(calls, 0.95);
    const double p99 = percentile(calls, 0.99);
    std::printf("trackEvent on the UI thread (%d calls): p50 %.4f ms, p95 %.4f ms, p99 %.4f ms, "
                "max %.4f ms\n",
                kHits, p50, p95, p99, *std::max_element(calls.begin(), calls.end()));
    std::printf("  goal: p95 at most %.1f ms: %s\n", kGoalP95Ms,
                p95 <= kGoalP95Ms ? "met" : "NOT MET");

    // 2. Writing 10,000 hits to the queue.
    std::vector<QByteArray> payloads;
    for (int i = 0; i < kHits; ++i)
        payloads.push_back(samplePayload(i));

    double burstMs = 0;
    {
        HitQueue queue(dir.filePath(QStringLiteral("burst.db")));
        queue.waitForWrites();
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kHits; ++i)
            queue.append(payloads[i], Clock::now());
        queue.waitForWrites();
        burstMs = double(timer.nsecsElapsed()) / 1e6;
    }
    double singleMs = 0;
    {
        HitQueue queue(dir.filePath(QStringLiteral("single.db")));
        queue.waitForWrites();
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kHits; ++i) {
            queue.append(payloads[i], Clock::now());
            queue.waitForWrites();
        }
        singleMs = double(timer.nsecsElapsed()) / 1e6;
    }
    const double plainMs = plainSqliteMs(dir.filePath(QStringLiteral("plain.db")));

    std::printf("10,000 hits into the queue, appended at once: %.1f ms (%.1f us a hit)\n", burstMs,
                burstMs * 1000 / kHits);
    std::printf("10,000 hits into the queue, each written before the next: %.1f ms (%.1f us a "
                "hit)\n",
                singleMs, singleMs * 1000 / kHits);
    std::printf("plain SQLite, one transaction on the calling thread: %.1f ms; queue at once / "
                "plain = %.2f\n",
                plainMs, burstMs / plainMs);
    return 0;
}
