/*
 * Checks how a ContentJob ends: whatever the job does inside start(), one finished signal is sent,
 * and never before start() has returned. A scripted subclass takes the place of real work and
 * ends, fails, ends twice or waits, as each data row asks. The first end fixes the error and its
 * text; later calls to finish() or abandon() change nothing. Jobs on the stack switch automatic
 * deletion off, and one on the heap shows when a job deletes itself.
 */
#include "content/contentjob.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

namespace {

// A job that does, inside start(), what a row asks: end at once, end twice, or wait.
class ScriptedJob : public ContentJob
{
public:
    enum class OnStart { Wait, Succeed, Fail, FailThenSucceed };

    explicit ScriptedJob(OnStart onStart) : _onStart(onStart) {}

    using ContentJob::finish;

protected:
    void doStart() override
    {
        switch (_onStart) {
        case OnStart::Wait:
            break;
        case OnStart::Succeed:
            finish();
            break;
        case OnStart::Fail:
            finish(FirstJobError, QStringLiteral("broken"));
            break;
        case OnStart::FailThenSucceed:
            // Uses another code than Fail, 101 instead of 100, so the result shows which of the
            // two calls counted.
            finish(FirstJobError + 1, QStringLiteral("first answer"));
            finish();
            break;
        }
    }

private:
    OnStart _onStart;
};

} // namespace

class TestContentJob : public QObject
{
    Q_OBJECT
private slots:
    void endsOnceNeverInsideStart_data();
    void endsOnceNeverInsideStart();
    void abandonedBeforeStartDoesNotRun();
    void deletesItselfAfterReporting();
};

void TestContentJob::endsOnceNeverInsideStart_data()
{
    QTest::addColumn<ScriptedJob::OnStart>("onStart");
    QTest::addColumn<QString>("later"); // "", "finish", "abandon"
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("text");
    using S = ScriptedJob::OnStart;
    QTest::newRow("ends inside start") << S::Succeed << "" << 0 << "";
    QTest::newRow("fails inside start") << S::Fail << "" << 100 << "broken";
    QTest::newRow("only the first end counts") << S::FailThenSucceed << "" << 101 << "first answer";
    QTest::newRow("ends later") << S::Wait << "finish" << 0 << "";
    QTest::newRow("abandoned") << S::Wait << "abandon" << 1 << "superseded";
    QTest::newRow("ended, then abandoned") << S::Succeed << "abandon" << 0 << "";
}

void TestContentJob::endsOnceNeverInsideStart()
{
    QFETCH(ScriptedJob::OnStart, onStart);
    QFETCH(QString, later);
    QFETCH(int, error);
    QFETCH(QString, text);
    ScriptedJob job(onStart);
    // The job is a local variable, so it must not delete itself after reporting.
    job.setAutoDelete(false);
    QSignalSpy finished(&job, &ContentJob::finished);
    job.start();
    // No event has been processed since start(), so an end inside doStart() must still be waiting
    // to be reported.
    QCOMPARE(finished.count(), 0);
    if (later == QLatin1String("finish"))
        job.finish();
    else if (later == QLatin1String("abandon"))
        job.abandon(QStringLiteral("superseded"));
    QTest::qWait(10);
    // By now the job has ended, so this late failure must change neither the count nor the error
    // 0.
    if (later == QLatin1String("finish"))
        job.finish(ContentJob::FirstJobError, QStringLiteral("too late"));
    QTest::qWait(10);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().value<ContentJob *>(), &job);
    QVERIFY(job.isFinished());
    QCOMPARE(job.error(), error);
    QCOMPARE(job.errorText(), text);
}

void TestContentJob::abandonedBeforeStartDoesNotRun()
{
    // Succeed would end it with NoError if doStart ran.
    ScriptedJob job(ScriptedJob::OnStart::Succeed);
    job.setAutoDelete(false);
    QSignalSpy finished(&job, &ContentJob::finished);
    // Nothing has started, so the end is reported at once, without a turn of the event loop; the
    // start() below must then do nothing.
    job.abandon(QStringLiteral("not needed"));
    QCOMPARE(finished.count(), 1);
    job.start();
    QTest::qWait(10);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(job.error(), int(ContentJob::Abandoned));
}

void TestContentJob::deletesItselfAfterReporting()
{
    QPointer<ScriptedJob> job = new ScriptedJob(ScriptedJob::OnStart::Wait);
    QSignalSpy finished(job.data(), &ContentJob::finished);
    job->start();
    QTest::qWait(10);
    QVERIFY(job); // alive until it has ended
    job->finish();
    QCOMPARE(finished.count(), 1);
    QVERIFY(job); // listeners may still read it while the signal runs
    // The QPointer turns null once the job is gone, which takes a turn of the event loop; hence
    // the polling.
    QTRY_VERIFY(!job);
}

QTEST_GUILESS_MAIN(TestContentJob)
#include "tst_contentjob.moc"
