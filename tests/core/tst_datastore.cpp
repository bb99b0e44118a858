/*
 * Exercises a process-wide key and value store that tells display objects when a key is set. The
 * tests cover which kinds of value may replace one another, who hears a change, and what happens
 * when a listener dies or sets another key while being notified. Notifications arrive inside
 * DataStore::set(), so results are compared right after the call without running an event loop.
 * Values and registrations are static, so they are cleared before each test.
 */
#include "core/datastore.h"
#include "core/datastoreevent.h"
#include "platform/displayobject.h"

#include <QTest>

namespace {
// A display object that records the "data_changed" notifications it hears.
class Recorder : public DisplayObject
{
public:
    using DisplayObject::DisplayObject;
    // Keys in order of arrival, repeats included. Events that bubble up from a child are recorded
    // here too.
    QStringList heard;
    bool event(QEvent *e) override
    {
        // Returning true marks the event as handled, yet the containers above still hear it, as
        // notificationsBubbleThroughContainers() checks.
        if (DataStoreEvent::is(e)) {
            heard << static_cast<DataStoreEvent *>(e)->variable();
            return true;
        }
        return DisplayObject::event(e);
    }
};
} // namespace

class TestDataStore : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and each data row, so no value, kind or
    // listener carries over from the previous one.
    void init() { DataStore::clear(); }

    void categoryRule_data()
    {
        // first is stored, then second is set on the same key. What counts is the kind of value,
        // not whether it could be converted: the text "true" is refused over a boolean, while
        // whole and real numbers share a kind, as do lists and maps. An empty value goes with
        // everything in both directions.
        QTest::addColumn<QVariant>("first");
        QTest::addColumn<QVariant>("second");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("text onto boolean") << QVariant(true) << QVariant(QString("true")) << false;
        QTest::newRow("integer onto real") << QVariant(1.5) << QVariant(3) << true;
        QTest::newRow("list onto map")
            << QVariant(QVariantMap{{"a", 1}}) << QVariant(QVariantList{1}) << true;
        QTest::newRow("number onto text") << QVariant(QString("x")) << QVariant(2) << false;
        QTest::newRow("empty onto boolean") << QVariant(true) << QVariant() << true;
        QTest::newRow("anything onto empty") << QVariant() << QVariant(QString("x")) << true;
    }
    void categoryRule()
    {
        QFETCH(QVariant, first);
        QFETCH(QVariant, second);
        QFETCH(bool, accepted);
        Recorder listener;
        DataStore::set("key", first);
        // Registered after the first set, so the listener can hear only the second one: one
        // notification if it is accepted, none if it is refused. A refused value also leaves the
        // old one in place.
        DataStore::addDataListener(&listener, "key");
        QCOMPARE(DataStore::set("key", second), accepted);
        QCOMPARE(listener.heard.size(), accepted ? 1 : 0);
        QCOMPARE(DataStore::get("key"), accepted ? second : first);
    }

    void emptyThenListIsAcceptedBothTimes()
    {
        DataStore::set("caseStudiesSwipeGroupAll", QVariantList{1, 2});
        // An empty value may replace a list and a list may follow it. The final size of 1 shows
        // that [3] took the place of [1, 2] and was not added to it.
        QVERIFY(DataStore::set("caseStudiesSwipeGroupAll", QVariant()));
        QVERIFY(DataStore::isEmpty(DataStore::get("caseStudiesSwipeGroupAll")));
        QVERIFY(DataStore::set("caseStudiesSwipeGroupAll", QVariantList{3}));
        QCOMPARE(DataStore::getList("caseStudiesSwipeGroupAll").size(), 1);
    }

    void settingTheSameValueNotifiesAgainAndOnlyItsKey()
    {
        Recorder pricing;
        DataStore::addDataListener(&pricing, "is_pricing_turned_on");
        DataStore::addDataListener(&pricing, "is_pricing_turned_on"); // held once
        DataStore::set("is_pricing_turned_on", true);
        DataStore::set("is_pricing_turned_on", true);
        DataStore::set("pricing_enabled", true);
        // Three sets give two entries: the repeated value notifies again, and the other key is not
        // heard. Had the double registration counted twice, there would be four.
        QCOMPARE(pricing.heard, QStringList({"is_pricing_turned_on", "is_pricing_turned_on"}));
    }

    void notificationsBubbleThroughContainers()
    {
        // The container is never registered itself; it hears the key only because it is the parent
        // of the registered child.
        Recorder container;
        auto *child = new Recorder(&container);
        DataStore::addDataListener(child, "is_pricing_turned_on");
        DataStore::set("is_pricing_turned_on", false);
        QCOMPARE(child->heard, QStringList({"is_pricing_turned_on"}));
        QCOMPARE(container.heard, QStringList({"is_pricing_turned_on"}));
    }

    void destroyedListenerLeavesTheStore()
    {
        auto *listener = new Recorder;
        DataStore::addDataListener(listener, "offline_mode");
        // The count is checked on both sides of the delete because the listener itself cannot be
        // asked once it is gone.
        QCOMPARE(DataStore::listenerCount("offline_mode"), 1);
        delete listener;
        QCOMPARE(DataStore::listenerCount("offline_mode"), 0);
        DataStore::set("offline_mode", true); // must not touch the dead object
    }

    void listenerDestroyedByItsOwnHandler()
    {
        struct Leaving : Recorder
        {
            using Recorder::Recorder;
            bool event(QEvent *e) override
            {
                if (DataStoreEvent::is(e)) {
                    // Nothing of the object may be touched after this, so the handler returns at
                    // once without calling the base class. It also means the object must be
                    // created with new.
                    delete this;
                    return true;
                }
                return Recorder::event(e);
            }
        };
        Recorder container;
        auto *leaving = new Leaving(&container);
        Recorder stays;
        DataStore::addDataListener(leaving, "offline_mode");
        DataStore::addDataListener(&stays, "offline_mode");
        DataStore::set("offline_mode", false);
        // The container above it still hears the notification, and so does the next listener.
        QCOMPARE(container.heard, QStringList({"offline_mode"}));
        QCOMPARE(stays.heard, QStringList({"offline_mode"}));
        // Two listeners were registered; the one that deleted itself is gone from the list and
        // only stays is left.
        QCOMPARE(DataStore::listenerCount("offline_mode"), 1);
    }

    void nestedSetsCompleteInsideTheOuterSet()
    {
        // Sets "b" while still handling "a". Since b is compared directly after the outer set
        // returns, the inner notification must have been delivered by then and not queued for
        // later.
        struct Chain : Recorder
        {
            bool event(QEvent *e) override
            {
                if (DataStoreEvent::is(e) && static_cast<DataStoreEvent *>(e)->variable() == "a")
                    DataStore::set("b", 1);
                return Recorder::event(e);
            }
        } chain;
        Recorder b;
        DataStore::addDataListener(&chain, "a");
        DataStore::addDataListener(&b, "b");
        DataStore::set("a", 1);
        QCOMPARE(b.heard, QStringList({"b"}));
    }

    void clearDropsValuesAndRegistrations()
    {
        Recorder listener;
        DataStore::set("pricing_enabled", true);
        // Added after the first set, so the listener starts with nothing heard, and the empty list
        // at the end shows that clear() dropped its registration.
        DataStore::addDataListener(&listener, "pricing_enabled");
        DataStore::clear();
        QVERIFY(DataStore::isEmpty(DataStore::get("pricing_enabled")));
        DataStore::set("pricing_enabled", QString("now text is fine"));
        QVERIFY(listener.heard.isEmpty());
    }

    void clearValuesKeepsRegistrations()
    {
        Recorder listener;
        DataStore::set("is_pricing_turned_on", true);
        DataStore::set("caseStudiesSwipeGroupScan", QVariantList{1});
        DataStore::addDataListener(&listener, "is_pricing_turned_on");
        // Unlike clear(), this removes the values and their kinds but keeps the listeners, and it
        // does so without notifying them.
        DataStore::clearValues();
        QVERIFY(listener.heard.isEmpty());
        QVERIFY(DataStore::isEmpty(DataStore::get("is_pricing_turned_on")));
        QVERIFY(DataStore::isEmpty(DataStore::get("caseStudiesSwipeGroupScan")));
        // A key that held a boolean takes any kind again, and its listener still hears it.
        QVERIFY(DataStore::set("is_pricing_turned_on", QString("text")));
        QCOMPARE(listener.heard, QStringList({"is_pricing_turned_on"}));
        QCOMPARE(DataStore::listenerCount("is_pricing_turned_on"), 1);
    }
};

QTEST_MAIN(TestDataStore)
#include "tst_datastore.moc"
