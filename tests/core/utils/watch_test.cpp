/*
 * Checks that watch runs a handler at once and then on each notification, until the receiver dies
 * or the connection is cut. Cubit and Observable serve as holders, lambdas and member functions as
 * handlers.
 */
#include "core/utils/watch.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <memory>

namespace {

class Counter final : public Cubit<int>
{
public:
    Counter() : Cubit<int>(1) {}
    void set(int value) { emit(value); }
};

class Receiver final : public QObject
{
public:
    void render() { ++renders; }
    int renders = 0;
};

TEST(Watch, RendersAtOnceThenOnEveryChangeWithTheState)
{
    Counter counter;
    Receiver receiver;
    QList<int> seen;
    watch(&counter, &receiver, [&seen](const int &state) { seen << state; });
    EXPECT_EQ(seen, QList<int>{1});
    counter.set(2);
    // A Cubit reports a repeated value, so 2 is seen twice; the Observable in the next test stays
    // silent when set to the value it holds.
    counter.set(2);
    EXPECT_EQ(seen, (QList<int>{1, 2, 2}));
}

TEST(Watch, AMemberFunctionAndAnObservableValue)
{
    Observable<int> revision(0);
    Receiver receiver;
    watch(&revision, &receiver, &Receiver::render);
    EXPECT_EQ(receiver.renders, 1);
    revision.set(0); // the same value tells nobody
    revision.set(1);
    EXPECT_EQ(receiver.renders, 2);

    QList<int> values;
    watch(&revision, &receiver, [&values](const int &value) { values << value; });
    revision.set(5);
    EXPECT_EQ(values, (QList<int>{1, 5}));
}

TEST(Watch, EndsWithTheReceiverAndCanBeLetGo)
{
    Counter counter;
    int renders = 0;
    auto receiver = std::make_unique<Receiver>();
    watch(&counter, receiver.get(), [&renders] { ++renders; });
    // The counter outlives the receiver, so a handler still connected would show up as a second
    // render.
    receiver.reset();
    counter.set(3);
    EXPECT_EQ(renders, 1);

    Receiver other;
    const QMetaObject::Connection connection = watch(&counter, &other, &Receiver::render);
    QObject::disconnect(connection);
    counter.set(4);
    EXPECT_EQ(other.renders, 1);
}

TEST(Watch, NoHolderRendersNothingAndConnectsNothing)
{
    Receiver receiver;
    Counter *none = nullptr;
    // The returned connection converts to false when nothing was connected.
    EXPECT_FALSE(watch(none, &receiver, &Receiver::render));
    EXPECT_EQ(receiver.renders, 0);
}

} // namespace
