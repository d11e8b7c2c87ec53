/*
 * Widget tests for the Fptr10 simulator's settings window. They cover direct editing of its
 * controls and its code grid, read back through settings(), and the editor() function, which
 * returns true only when the window is accepted. They also cover the driver's ShowProperties,
 * which saves the accepted settings to atol.set.
 */
#include "AtolRig.h"

#include "fiscal/TAtol_FFD_1_2.h"
#include "fiscal/sim/Fptr10SimDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

using MarkResult = Fptr10SimSettings::MarkResult;

const QString Code = QStringLiteral("0104601234567890215ABCDEFGHIJKL91EE0692abc");

// Works the modal window that the next exec() shows.
void whenShown(std::function<void(Fptr10SimDialog *)> work)
{
    // A zero-delay timer fires inside the next modal exec(), so it must be queued before the call
    // that opens the window.
    QTimer::singleShot(0, [work] {
        auto *dialog = qobject_cast<Fptr10SimDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        work(dialog);
    });
}

} // namespace

TEST(Fptr10SimDialog, ShowsAndReturnsTheSettings)
{
    Fptr10SimSettings s;
    s.model = 81;
    s.modelName = QStringLiteral("АТОЛ 20Ф");
    s.noPaper = true;
    s.notPrintedAttempts = 2;
    s.portFailure = Fptr10SimSettings::PortFailure::Raise;
    s.defaultMarkResult = MarkResult::Invalid;
    s.setMarkResult(Code, MarkResult::NeverReady);
    s.connection.insert(QStringLiteral("ComFile"), QStringLiteral("COM4"));

    Fptr10SimDialog dialog(s);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.settings().toText(), s.toText());

    dialog.findChild<QSpinBox *>(QStringLiteral("seModel"))->setValue(93);
    dialog.findChild<QLineEdit *>(QStringLiteral("edtModelName"))
        ->setText(QStringLiteral(" АТОЛ 1Ф "));
    auto *firmware = dialog.findChild<QLineEdit *>(QStringLiteral("edtFirmware"));
    firmware->clear();
    QTest::keyClicks(firmware, QStringLiteral("5.9.1"));
    auto *noPaper = dialog.findChild<QCheckBox *>(QStringLiteral("cbNoPaper"));
    // A click near the left edge toggles noPaper from true to false, as a person would.
    QTest::mouseClick(noPaper, Qt::LeftButton, {}, QPoint(8, noPaper->height() / 2));
    dialog.findChild<QSpinBox *>(QStringLiteral("seCheckClosedFailures"))->setValue(3);
    dialog.findChild<QComboBox *>(QStringLiteral("cmbPortFailure"))->setCurrentIndex(1);

    auto *grid = dialog.findChild<QTableWidget *>(QStringLiteral("gridCodes"));
    // The grid starts with one row, for the single mark result set above.
    ASSERT_EQ(grid->rowCount(), 1);
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("btnAddCode")),
                      Qt::LeftButton);
    ASSERT_EQ(grid->rowCount(), 2);
    // The added row's result is left as added; it comes out Invalid below, which is also the
    // default result in these settings.
    grid->item(1, 0)->setText(QStringLiteral("0104607777777777215ZYXWVUTSRQPO"));
    // The first row goes.
    grid->setCurrentCell(0, 0);
    // Removes Code's row, so markResultFor(Code) falls back to defaultMarkResult, which is Invalid
    // here.
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("btnDeleteCode")),
                      Qt::LeftButton);
    // A row left without a code is not kept.
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("btnAddCode")),
                      Qt::LeftButton);

    const Fptr10SimSettings edited = dialog.settings();
    EXPECT_EQ(edited.model, 93);
    EXPECT_EQ(edited.modelName, QStringLiteral("АТОЛ 1Ф"));
    EXPECT_EQ(edited.firmware, QStringLiteral("5.9.1"));
    EXPECT_FALSE(edited.noPaper);
    EXPECT_EQ(edited.checkClosedFailures, 3);
    // The untouched not-printed spin box keeps 2, although the closed-check failures box was
    // changed.
    EXPECT_EQ(edited.notPrintedAttempts, 2);
    EXPECT_EQ(edited.portFailure, Fptr10SimSettings::PortFailure::Refuse);
    EXPECT_EQ(edited.markResults,
              (QMap<QString, MarkResult>{
                  {QStringLiteral("0104607777777777215ZYXWVUTSRQPO"), MarkResult::Invalid}}));
    EXPECT_EQ(edited.markResultFor(Code), MarkResult::Invalid);
    // What the window does not show passes through.
    EXPECT_EQ(edited.connection, s.connection);
    EXPECT_EQ(edited.organizationInn, s.organizationInn);
}

TEST(Fptr10SimDialog, EditorAcceptsOrLeavesTheSettings)
{
    const Fptr10Sim::PropertiesEditor editor = Fptr10SimDialog::editor();
    Fptr10SimSettings s;

    whenShown([](Fptr10SimDialog *d) {
        d->findChild<QCheckBox *>(QStringLiteral("cbNoPaper"))->setChecked(true);
        d->reject();
    });
    // Reject returns false and leaves the passed settings untouched, even though the box was
    // checked.
    EXPECT_FALSE(editor(s, 0));
    EXPECT_FALSE(s.noPaper);

    whenShown([](Fptr10SimDialog *d) {
        d->findChild<QCheckBox *>(QStringLiteral("cbNoPaper"))->setChecked(true);
        d->accept();
    });
    // Accept copies the window's settings back into s and returns true.
    EXPECT_TRUE(editor(s, 0));
    EXPECT_TRUE(s.noPaper);
}

TEST(Fptr10SimDialog, DriverSavesWhatThePersonSet)
{
    AtolRig r;
    // The factory builds the simulator with the real dialog as its editor, and r.sim keeps a
    // pointer to it so the test can read its settings.
    r.t.components.registerComponent(IFptr10::progId(), [&r]() -> std::unique_ptr<Component> {
        auto s = std::make_unique<Fptr10Sim>(r.t.clock, r.dir.path(), Fptr10SimDialog::editor());
        r.sim = s.get();
        return s;
    });
    TAtol_FFD_1_2 driver(30, r.t.env(), r.dir.path());
    whenShown([](Fptr10SimDialog *d) {
        d->findChild<QSpinBox *>(QStringLiteral("seNotPrinted"))->setValue(4);
        d->accept();
    });
    driver.ShowProperties();
    EXPECT_EQ(r.sim->settings().notPrintedAttempts, 4);
    // The accepted settings are written to atol.set in the rig's folder, and a fresh simulator
    // over that folder reads the 4 back.
    ASSERT_TRUE(QFile::exists(r.dir.file(QStringLiteral("atol.set"))));
    EXPECT_EQ(Fptr10Sim(r.t.clock, r.dir.path()).settings().notPrintedAttempts, 4);
}
