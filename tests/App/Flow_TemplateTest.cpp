/*
 * Checks that TFlow_Template, after Init, reports each changed edit control of its Window to
 * OnModified only while Notify is true. Also checks that TFlow_Base::WaitFor serves events until
 * its condition holds.
 */
#include "Flow_Template.h"

#include "Flow_Base.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

TEST(FlowTemplateTest, EditChangesReachOnModifiedOnlyWhileNotifying) {
    QWidget window;
    auto* edit = new QLineEdit(&window);
    auto* check = new QCheckBox(&window);
    auto* combo = new QComboBox(&window);
    combo->addItems({"a", "b"});
    auto* spin = new QSpinBox(&window);
    // The spin box's inner line edit is looked up so the test can show that a change is reported
    // for the spin box itself, not for this child.
    QLineEdit* spinEdit = spin->findChild<QLineEdit*>();

    TFlow_Template flow;
    flow.Window = &window;
    QList<QObject*> senders;
    flow.OnModified = [&](QObject* sender) { senders << sender; };
    flow.Init();
    EXPECT_TRUE(flow.State);
    EXPECT_FALSE(flow.Notify);
    // After Init the timer is set to 3000 ms but is not yet running.
    EXPECT_FALSE(flow.Timer()->isActive());
    EXPECT_EQ(flow.Timer()->interval(), 3000);

    QTest::keyClick(edit, Qt::Key_A);
    check->click();
    // Changes made while Notify is false are not reported at all.
    EXPECT_TRUE(senders.isEmpty());

    flow.Notify = true;
    QTest::keyClick(edit, Qt::Key_B);
    check->click();
    combo->setCurrentIndex(1);
    spin->setValue(5);
    EXPECT_EQ(senders, QList<QObject*>({edit, check, combo, spin}));
    EXPECT_FALSE(senders.contains(spinEdit));
}

TEST(FlowBaseTest, WaitForServesEventsUntilDone) {
    bool done = false;
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++ticks == 3)
            done = true;
    });
    timer.start(5);
    // WaitFor returns only after the third tick sets done, so ticks is exactly 3.
    TFlow_Base::WaitFor([&] { return done; });
    EXPECT_TRUE(done);
    EXPECT_EQ(ticks, 3);
}
