/*
 * Checks a state machine whose states carry an enter action, an exit action and a list of states
 * they may be entered from. The states write their actions to a shared log, and signal spies count
 * what is announced, so both the order of steps and their absence can be compared. The log is
 * emptied before each test function and data row.
 */
#include "platform/statemachine.h"

#include <QSignalSpy>
#include <QTest>

class TestStateMachine : public QObject
{
    Q_OBJECT

    QStringList _log;
    // The default "*" admits any origin. The name is captured by value because the actions run
    // long after this call has returned.
    void addLogged(StateMachine &m, const QString &name, const QStringList &from = {"*"})
    {
        m.addState(
            name, [this, name] { _log << "enter " + name; }, from,
            [this, name] { _log << "exit " + name; });
    }

private slots:
    void init() { _log.clear(); }

    void firstChangeRunsNoAction()
    {
        StateMachine m;
        addLogged(m, "a");
        QSignalSpy complete(&m, &StateMachine::transitionComplete);
        m.changeState("a");
        QCOMPARE(m.state(), QString("a"));
        // With no state to leave, changeState() only takes up the new one: even its enter action
        // is skipped, yet the change is announced, with an empty origin.
        QVERIFY(_log.isEmpty());
        QCOMPARE(complete.count(), 1);
        QCOMPARE(complete.at(0).at(0).toString(), QString());
        QCOMPARE(complete.at(0).at(1).toString(), QString("a"));
    }

    void permittedChangeRunsExitThenEnterThenAnnounces()
    {
        StateMachine m;
        addLogged(m, "a");
        addLogged(m, "b");
        m.changeState("a");
        // Connected after the first change, so that its announcement stays out of the log.
        connect(&m, &StateMachine::transitionComplete, this,
                [this](const QString &from, const QString &to) {
                    _log << "complete " + from + ">" + to;
                });
        m.changeState("b");
        // Listeners hear of the change last, when both actions have run.
        QCOMPARE(_log, QStringList({"exit a", "enter b", "complete a>b"}));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("denied");
        // Asking for the current state is denied even though "a" admits any origin.
        QTest::newRow("same state") << "a" << true;
        QTest::newRow("origin not admitted") << "onlyFromB" << true;
        QTest::newRow("origin admitted by name") << "fromA" << false;
        // False here does not mean that the change succeeds: an unknown name gives neither signal
        // and leaves the state alone.
        QTest::newRow("unregistered name is ignored") << "nowhere" << false;
    }

    void refusals()
    {
        QFETCH(QString, target);
        QFETCH(bool, denied);
        StateMachine m;
        addLogged(m, "a");
        addLogged(m, "b");
        addLogged(m, "onlyFromB", {"b"});
        addLogged(m, "fromA", {"a"});
        m.changeState("a");
        // The spies start after the move to "a", so they count only the change under test.
        QSignalSpy deniedSpy(&m, &StateMachine::transitionDenied);
        QSignalSpy completeSpy(&m, &StateMachine::transitionComplete);
        m.changeState(target);
        QCOMPARE(deniedSpy.count(), denied ? 1 : 0);
        if (denied) {
            QCOMPARE(deniedSpy.at(0).at(0).toString(), QString("a"));
            QCOMPARE(deniedSpy.at(0).at(1).toString(), target);
            QCOMPARE(m.state(), QString("a"));
            // A denied change must not run the exit action of the state that stays.
            QVERIFY(_log.isEmpty());
        }
        if (target == "nowhere") {
            QCOMPARE(completeSpy.count(), 0);
            QCOMPARE(m.state(), QString("a"));
        }
        if (target == "fromA")
            QCOMPARE(m.state(), QString("fromA"));
    }

    void initialStateRunsEnterAction()
    {
        StateMachine m;
        addLogged(m, "closed");
        QSignalSpy complete(&m, &StateMachine::transitionComplete);
        // Unlike a first changeState(), this does run the enter action, and it announces the
        // change too.
        m.setInitialState("closed");
        QCOMPARE(_log, QStringList({"enter closed"}));
        QCOMPARE(complete.count(), 1);
        QCOMPARE(m.state(), QString("closed"));
    }
};

QTEST_GUILESS_MAIN(TestStateMachine)
#include "tst_statemachine.moc"
