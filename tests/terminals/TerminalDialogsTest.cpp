/*
 * Works the settings dialogs TfrmSBRFParams and TfrmArcusParams as real widgets. It finds child
 * controls by object name, clicks buttons with QTest, and checks what reached ParamsStore, the
 * terminal's settings, the ScriptedPrompt and the RecordingKKM. The dialogs get the register
 * through a KKMSource callback that reads the fixture's kkm pointer when called. A test can
 * therefore set kkm to nullptr partway through to take the no-register path.
 */
#include "TerminalFakes.h"
#include "data/ParamsStore.h"
#include "fiscal/components/ComponentFactory.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "terminals/ArcusTerminal.h"
#include "terminals/SberbankTerminal.h"
#include "terminals/TfrmArcusParams.h"
#include "terminals/TfrmSBRFParams.h"
#include "terminals/sim/SberbankSimulator.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A missing child records a non-fatal failure and returns null, so callers still check the pointer
// before use.
template <class T> T *child(QWidget &w, const char *name)
{
    T *c = w.findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

void click(QWidget &w, const char *name)
{
    QPushButton *b = child<QPushButton>(w, name);
    // ASSERT in a void helper only leaves the helper, and the calling test goes on.
    ASSERT_NE(b, nullptr);
    QTest::mouseClick(b, Qt::LeftButton);
}

class TerminalDialogsTest : public ::testing::Test
{
protected:
    TerminalDialogsTest()
        : params(dir.file(QStringLiteral("regparams.xml")), {}, QStringLiteral("APTEKA-1")),
          state(std::make_shared<SberbankSimulator::State>())
    {
        params.openXml();
        SberbankSimulator::registerIn(components, state);
    }

    // The lambda captures this and reads kkm at each call, not when the source is made.
    TfrmTerminalParams::KKMSource source()
    {
        return [this] { return kkm; };
    }

    TempDir dir;
    ParamsStore params;
    ComponentFactory components;
    std::shared_ptr<SberbankSimulator::State> state;
    ScriptedPrompt prompt;
    RecordingKKM recording;
    // Points at recording unless a test clears it.
    TKPObject *kkm = &recording;
};

TEST_F(TerminalDialogsTest, SberbankOkStoresTheValuesAndCancelDropsTheEdits)
{
    SberbankTerminal terminal(params, components);
    // Settings must be loaded before the dialog is built so its fields show the stored values.
    terminal.LoadSettings();
    TfrmSBRFParams dialog(terminal, prompt, source());
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Сбербанк настройка"));
    // This terminal's dialog keeps the reconciliation button disabled.
    EXPECT_FALSE(dialog.btnSverka()->isEnabled());
    QCheckBox *dos = child<QCheckBox>(dialog, "cbSverkaDOS");
    QLineEdit *file = child<QLineEdit>(dialog, "edtSverkaFileName");
    ASSERT_TRUE(dos && file);
    // The DOS box starts checked, matching the default when nothing is stored.
    EXPECT_TRUE(dos->isChecked());

    file->setText(QStringLiteral("/home/kassa/sverka.txt"));
    dos->setChecked(false);
    // OK accepts the dialog and writes both fields to the store. The unchecked box is stored as
    // "0".
    click(dialog, "btnOK");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const QString item = QStringLiteral("Devices_APTEKA-1");
    EXPECT_EQ(params.read(item, QStringLiteral("Файл сверки терминал")),
              QStringLiteral("/home/kassa/sverka.txt"));
    EXPECT_EQ(params.read(item, QStringLiteral("Файл сверки терминал DOS")), QStringLiteral("0"));

    // The same dialog is shown again after accepting. Edits followed by Cancel must leave the
    // terminal, the store and the fields at the values saved by OK.
    dialog.show();
    file->setText(QStringLiteral("/tmp/other.txt"));
    dos->setChecked(true);
    click(dialog, "btnCancel");
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(terminal.settings().sverkaFileName, QStringLiteral("/home/kassa/sverka.txt"));
    // Cancel puts the fields back to the last saved values rather than keeping the edits.
    EXPECT_EQ(file->text(), QStringLiteral("/home/kassa/sverka.txt"));
    EXPECT_FALSE(dos->isChecked());
    EXPECT_EQ(params.read(item, QStringLiteral("Файл сверки терминал")),
              QStringLiteral("/home/kassa/sverka.txt"));
}

TEST_F(TerminalDialogsTest, SberbankDayClosingButtonPrintsOrShowsTheRefusal)
{
    SberbankTerminal terminal(params, components);
    TfrmSBRFParams dialog(terminal, prompt, source());
    dialog.show();

    // A refused closing produces one prompt message with the code and prints nothing.
    state->closeDayCode = 4300;
    click(dialog, "btnZOtch");
    EXPECT_EQ(prompt.texts(), QStringList{"Терминал вернул код ошибки 4300."});
    EXPECT_TRUE(recording.actions.isEmpty());

    // The code is reset and the prompt emptied so the next click shows only the successful
    // closing.
    state->closeDayCode = 0;
    prompt.clear();
    click(dialog, "btnZOtch");
    EXPECT_TRUE(prompt.messages().empty());
    // A printed report is at least the opening cut, one line and the closing cut.
    ASSERT_GE(recording.actions.size(), 3);
    EXPECT_EQ(recording.actions.first(), QStringLiteral("C2"));
    EXPECT_EQ(recording.actions.last(), QStringLiteral("C2"));
    EXPECT_TRUE(recording.actions.contains(QStringLiteral("S:СВЕРКА ИТОГОВ")));

    // No register driver: the report is shown.
    kkm = nullptr;
    recording.actions.clear();
    click(dialog, "btnZOtch");
    ASSERT_EQ(prompt.messages().size(), 1u);
    EXPECT_TRUE(prompt.messages()[0].text.contains(QStringLiteral("СВЕРКА ИТОГОВ")));
    EXPECT_TRUE(recording.actions.isEmpty());
}

TEST_F(TerminalDialogsTest, ArcusResultsFolderIsStoredWithATrailingSeparator)
{
    ArcusTerminal terminal(params);
    terminal.LoadSettings();
    TfrmArcusParams dialog(terminal, prompt, source());
    dialog.show();
    // This dialog's reconciliation button is enabled, unlike the other terminal's.
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("ARCUS2 настройка"));
    EXPECT_TRUE(dialog.btnSverka()->isEnabled());
    QLineEdit *folder = child<QLineEdit>(dialog, "edtDirResult");
    QLineEdit *zotch = child<QLineEdit>(dialog, "edtCodeZOtch");
    QSpinBox *wait = child<QSpinBox>(dialog, "edtWaitSeconds");
    ASSERT_TRUE(folder && zotch && wait);
    // The defaults shown before anything is stored: folder "/opt/arcus2/" and 180 seconds of
    // waiting.
    EXPECT_EQ(folder->text(), QStringLiteral("/opt/arcus2/"));
    EXPECT_EQ(wait->value(), 180);

    // The folder is entered without a trailing separator. The later checks expect OK to append "/"
    // both in the store and in the field.
    folder->setText(QStringLiteral("/var/spool/arcus"));
    zotch->setText(QStringLiteral("66"));
    wait->setValue(60);
    click(dialog, "btnOK");
    // This terminal's settings are stored under "ARCUS2_" plus the store's name, not under the
    // Devices_ item.
    const QString item = QStringLiteral("ARCUS2_APTEKA-1");
    EXPECT_EQ(params.read(item, QStringLiteral("PathResults")),
              QStringLiteral("/var/spool/arcus/"));
    EXPECT_EQ(params.read(item, QStringLiteral("ZOtch")), QStringLiteral("66"));
    EXPECT_EQ(params.read(item, QStringLiteral("WaitSeconds")), QStringLiteral("60"));
    EXPECT_EQ(folder->text(), QStringLiteral("/var/spool/arcus/"));
    // The accepted waiting time also reaches the terminal's settings in memory.
    EXPECT_EQ(terminal.settings().waitSeconds, 60);
}

} // namespace
