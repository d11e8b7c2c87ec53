/*
 * Tests DrvFRSimDialog, the settings editor of the DrvFRSim register simulator: it loads
 * DrvFRSimSettings into named widgets, and settings() reads them back. The second test plugs the
 * dialog in through DrvFRSimDialog::editor(), so the driver's ShowProperties opens it modally.
 * There, only an accepted dialog changes the simulator's stored settings, and a driver made
 * afterwards uses them. whenShown queues the dialog-side steps to run inside that modal loop.
 */
#include "RegisterSimRigs.h"

#include "fiscal/sim/DrvFRSimDialog.h"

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

// ShowProperties blocks in a modal loop, so the work is queued first on a zero-delay timer that
// fires inside that loop, once activeModalWidget is the dialog; a failed ASSERT here leaves only
// the lambda.
void whenShown(std::function<void(DrvFRSimDialog *)> work)
{
    QTimer::singleShot(0, [work] {
        auto *dialog = qobject_cast<DrvFRSimDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        work(dialog);
    });
}

} // namespace

TEST(DrvFRSimDialog, ShowsAndReturnsTheSettings)
{
    DrvFRSimSettings s;
    s.comNumber = 4;
    // Index 2 must show as "9600" in the baud-rate list.
    s.baudRateIndex = 2;
    s.lock = DrvFRSimSettings::Lock::Blocked;
    s.slipDocuments = 1;
    s.fnSerialNumber = QStringLiteral("9999");

    DrvFRSimDialog dialog(s);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.settings().toText(), s.toText());
    EXPECT_EQ(dialog.findChild<QComboBox *>(QStringLiteral("cmbBaudRate"))->currentText(),
              QStringLiteral("9600"));

    dialog.findChild<QSpinBox *>(QStringLiteral("seComNumber"))->setValue(12);
    dialog.findChild<QComboBox *>(QStringLiteral("cmbBaudRate"))->setCurrentIndex(6);
    dialog.findChild<QComboBox *>(QStringLiteral("cmbLock"))->setCurrentIndex(2);
    dialog.findChild<QComboBox *>(QStringLiteral("cmbPortFailure"))->setCurrentIndex(2);
    dialog.findChild<QSpinBox *>(QStringLiteral("sePaperOut"))->setValue(3);
    dialog.findChild<QSpinBox *>(QStringLiteral("seSlips"))->setValue(0);
    auto *open = dialog.findChild<QCheckBox *>(QStringLiteral("cbOpenDocument"));
    // Clicks near the left edge at mid-height so the click lands on the check box itself.
    QTest::mouseClick(open, Qt::LeftButton, {}, QPoint(8, open->height() / 2));
    auto *serial = dialog.findChild<QLineEdit *>(QStringLiteral("edtSerial"));
    serial->clear();
    // The typed value has blanks on both sides, and settings() returns it trimmed as "0012".
    QTest::keyClicks(serial, QStringLiteral(" 0012 "));

    const DrvFRSimSettings edited = dialog.settings();
    EXPECT_EQ(edited.comNumber, 12);
    EXPECT_EQ(edited.baudRateIndex, 6);
    EXPECT_EQ(edited.lock, DrvFRSimSettings::Lock::WaitingDate);
    EXPECT_EQ(edited.portFailure, DrvFRSimSettings::PortFailure::Raise);
    EXPECT_EQ(edited.paperOutDocuments, 3);
    EXPECT_EQ(edited.slipDocuments, 0);
    EXPECT_TRUE(edited.openDocumentAtStart);
    EXPECT_EQ(edited.serialNumber, QStringLiteral("0012"));
    // The storage serial was not edited, so it must come back as it was loaded.
    EXPECT_EQ(edited.fnSerialNumber, QStringLiteral("9999"));
}

TEST(DrvFRSimDialog, DriverOpensItAndTheSimulatorKeepsTheAnswer)
{
    ShtrihRig r;
    r.t.components.registerComponent(IDrvFR::progId(), [&r]() -> std::unique_ptr<Component> {
        auto s = std::make_unique<DrvFRSim>(r.t.clock, r.dir.path(), DrvFRSimDialog::editor());
        r.sim = s.get();
        return s;
    });
    auto driver = r.connected();
    ASSERT_NE(driver, nullptr);

    whenShown([](DrvFRSimDialog *d) {
        d->findChild<QSpinBox *>(QStringLiteral("seComNumber"))->setValue(7);
        d->reject();
    });
    driver->ShowProperties();
    // Rejecting discards the edit, so the simulator keeps its port 1 even though the spin box was
    // changed.
    EXPECT_EQ(r.sim->settings().comNumber, 1);

    whenShown([](DrvFRSimDialog *d) {
        d->findChild<QSpinBox *>(QStringLiteral("seComNumber"))->setValue(7);
        d->accept();
    });
    driver->ShowProperties();
    EXPECT_EQ(r.sim->settings().comNumber, 7);
    // The register now answers on COM7 only.
    auto next = r.make();
    // A new driver reads the accepted settings, so only the port chosen in the dialog connects.
    EXPECT_FALSE(next->DriverConnect(QStringLiteral("COM1"), 115200, QString(), 50));
    EXPECT_TRUE(next->DriverConnect(QStringLiteral("COM7"), 115200, QString(), 50));
}
