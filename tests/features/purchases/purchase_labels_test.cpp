/*
 * Checks how received cart lines become label jobs: lines are passed to purchaseLabelJobs, alone
 * or as a pair, and the jobs and copies that come back are compared with the quantities received.
 */
#include "features/pos/data/cart_line.h"
#include "features/purchases/data/purchase_labels.h"

#include <gtest/gtest.h>

TEST(PurchaseLabels, OneJobPerLineWithCopiesByWhatWasReceived)
{
    struct Case
    {
        const char *type;
        double quantity;
        std::optional<int> copies; // none: no job
    };
    // Fractions round up, so 2.3 gives 3 copies and 0.2 gives 1, while 1500 is held at 999. A
    // weighted line gets one copy for its 12.5, and a product without a type is counted like a
    // standard one.
    const QList<Case> cases{
        {"standard", 2.3, 3}, {"standard", 1500, 999}, {"standard", 3, 3},  {"standard", 0.2, 1},
        {"weighted", 12.5, 1}, {"service", 4, std::nullopt}, {nullptr, 2, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 × %2").arg(QString::fromLatin1(c.type ? c.type : "none")).arg(c.quantity).toStdString());
        json::object map{{"id", 7}, {"name", "Tea"}};
        if (c.type)
            map["type"] = c.type;
        CartLine::Values values;
        values.quantity = c.quantity;
        const QList<LabelJob> jobs = purchaseLabelJobs({CartLine(Product(map), values)});
        // A failed assertion leaves the test here, so jobs[0] is not read from an empty list.
        ASSERT_EQ(jobs.size(), c.copies ? 1 : 0);
        if (c.copies) {
            EXPECT_EQ(jobs[0].copies, *c.copies);
            EXPECT_FALSE(jobs[0].variant);
        }
    }
}

TEST(PurchaseLabels, TwoBatchesOfOneProductGiveTwoJobs)
{
    const Product tea(json::object{{"id", 7}, {"name", "Tea"}});
    CartLine::Values first;
    first.quantity = 2;
    first.batchNo = QStringLiteral("A");
    CartLine::Values second;
    second.quantity = 5;
    second.batchNo = QStringLiteral("B");
    const QList<LabelJob> jobs = purchaseLabelJobs({CartLine(tea, first), CartLine(tea, second)});
    ASSERT_EQ(jobs.size(), 2);
    EXPECT_EQ(jobs[0].copies, 2);
    EXPECT_EQ(jobs[1].copies, 5);
}
