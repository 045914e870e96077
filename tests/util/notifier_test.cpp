/*
 * Checks that setting an equal value fires no signal, and that a listener ends with its context
 * object.
 */
#include <gtest/gtest.h>

#include <QString>

#include "util/notifier.h"

namespace {

TEST(Notifier, SignalsOnlyRealChanges)
{
    kv::Notifier<QString> n(QStringLiteral("fr"));
    int fired = 0;
    QObject::connect(&n, &kv::NotifierBase::changed, [&] { ++fired; });
    n.set(QStringLiteral("fr"));
    EXPECT_EQ(fired, 0);
    n.set(QStringLiteral("nl"));
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(n.value(), QStringLiteral("nl"));
}

TEST(Notifier, ListenStopsWithItsContext)
{
    kv::Notifier<int> n(1);
    std::vector<int> seen;
    {
        QObject context;
        n.listen(&context, [&](int v) { seen.push_back(v); });
        n.set(2);
    }
    n.set(3);
    // The 1 was delivered by listen() itself; 3 came after the context's destruction.
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}

} // namespace
