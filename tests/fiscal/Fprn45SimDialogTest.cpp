/*
 * Widget tests for the Fprn45 simulator's settings window. One test edits the controls directly
 * and reads them back through settings(). The other lets the driver open the window through
 * ShowProperties and checks that only an accepted window changes the live simulator and the
 * settings saved in its folder.
 */
#include "RegisterSimRigs.h"

#include "fiscal/sim/Fprn45SimDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Works the modal window that the next exec() shows.
void whenShown(std::function<void(Fprn45SimDialog *)> work)
{
    // A zero-delay timer fires only once an event loop is spinning, which here is inside the modal
    // exec() the test triggers next, so whenShown must be called before that call. The ASSERT_NE
    // leaves only this lambda, not the test.
    QTimer::singleShot(0, [work] {
        auto *dialog = qobject_cast<Fprn45SimDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        work(dialog);
    });
}

} // namespace

TEST(Fprn45SimDialog, ShowsAndReturnsTheSettings)
{
    Fprn45SimSettings s;
    s.serialNumber = QStringLiteral("00106100000099");
    s.devicePorts = {3, 1003};
    s.noPaper = true;
    s.busyMs = 150;
    s.portFailure = Fprn45SimSettings::PortFailure::Raise;
    s.captions = {{118, QStringLiteral("Петрова")}};

    Fprn45SimDialog dialog(s);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.settings().toText(), s.toText());

    auto *ports = dialog.findChild<QLineEdit *>(QStringLiteral("edtDevicePorts"));
    EXPECT_EQ(ports->text(), QStringLiteral("3, 1003"));
    ports->clear();
    // Mixed separators, a word and a negative number; the expectations below show which parts
    // survive as ports.
    QTest::keyClicks(ports, QStringLiteral("7; x 2,-1"));
    auto *noPaper = dialog.findChild<QCheckBox *>(QStringLiteral("cbNoPaper"));
    // A real click near the left edge toggles the box, as a person would, from its initial true to
    // false.
    QTest::mouseClick(noPaper, Qt::LeftButton, {}, QPoint(8, noPaper->height() / 2));
    dialog.findChild<QCheckBox *>(QStringLiteral("cbPrinterStuck"))->setChecked(true);
    dialog.findChild<QCheckBox *>(QStringLiteral("cbOpenReceipt"))->setChecked(true);
    dialog.findChild<QSpinBox *>(QStringLiteral("seBusyMs"))->setValue(900);
    dialog.findChild<QSpinBox *>(QStringLiteral("seLineLength"))->setValue(48);
    // Index 1 of the combo box maps to PortFailure::Refuse, as the expectation below shows.
    dialog.findChild<QComboBox *>(QStringLiteral("cmbPortFailure"))->setCurrentIndex(1);
    dialog.findChild<QLineEdit *>(QStringLiteral("edtInn"))->setText(QStringLiteral(" 7712 "));

    const Fprn45SimSettings edited = dialog.settings();
    EXPECT_EQ(edited.devicePorts, (QList<int>{7, 2})); // what is not a port number is left out
    EXPECT_FALSE(edited.noPaper);
    EXPECT_TRUE(edited.printerStuck);
    EXPECT_TRUE(edited.openReceiptAtStart);
    EXPECT_EQ(edited.busyMs, 900);
    EXPECT_EQ(edited.lineLength, 48);
    EXPECT_EQ(edited.portFailure, Fprn45SimSettings::PortFailure::Refuse);
    EXPECT_EQ(edited.inn, QStringLiteral("7712"));
    // What the window does not show passes through.
    EXPECT_EQ(edited.captions, s.captions);
}

TEST(Fprn45SimDialog, DriverOpensItAndTheSimulatorKeepsTheAnswer)
{
    Atol8Rig r;
    r.t.components.registerComponent(IFprnM45::progId(), [&r]() -> std::unique_ptr<Component> {
        auto s = std::make_unique<Fprn45Sim>(r.t.clock, r.dir.path(), Fprn45SimDialog::editor());
        r.sim = s.get();
        return s;
    });
    TAtolFR driver(30, r.t.env());

    whenShown([](Fprn45SimDialog *d) {
        d->findChild<QCheckBox *>(QStringLiteral("cbNoPaper"))->setChecked(true);
        d->reject();
    });
    driver.ShowProperties();
    EXPECT_FALSE(r.sim->settings().noPaper);
    EXPECT_EQ(driver.ErrorCode(), IFprnM45::CancelledByUser);

    whenShown([](Fprn45SimDialog *d) {
        d->findChild<QCheckBox *>(QStringLiteral("cbNoPaper"))->setChecked(true);
        d->accept();
    });
    // After an accept, both the live simulator and a fresh Fprn45Sim over the same folder see
    // noPaper, so the answer has been written to disk.
    driver.ShowProperties();
    EXPECT_TRUE(r.sim->settings().noPaper);
    EXPECT_TRUE(Fprn45Sim(r.t.clock, r.dir.path()).settings().noPaper);
}
