/*
 * Answers the Prompt interface with Qt dialogs parented to m_parent. Each method first asks the
 * ending callback and, while the program is ending, returns a cancel without showing anything. The
 * cancel is Cancel, nullopt or an empty string, by method. Each method asks again after its dialog
 * closes, so a dialog closed by the program's end is never taken as an answer. message goes
 * through the kButtons table both ways: Prompt flags to Qt buttons with Russian captions, and the
 * pressed Qt button back to its Prompt value.
 */
#include "MessageBoxPrompt.h"

#include "CheckedInputDialog.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace {

// One row per Prompt button: its flag, its Qt standard button and its caption.
struct ButtonMap
{
    int prompt;
    QMessageBox::StandardButton box;
    const char *caption; // named here, so that they read Russian without Qt's translation
};

const ButtonMap kButtons[] = {
    {Prompt::Ok, QMessageBox::Ok, "ОК"},
    {Prompt::Cancel, QMessageBox::Cancel, "Отмена"},
    {Prompt::Yes, QMessageBox::Yes, "Да"},
    {Prompt::No, QMessageBox::No, "Нет"},
    {Prompt::Abort, QMessageBox::Abort, "Прервать"},
    {Prompt::Retry, QMessageBox::Retry, "Повторить"},
    {Prompt::Ignore, QMessageBox::Ignore, "Пропустить"},
};

} // namespace

int MessageBoxPrompt::message(const QString &caption, const QString &text, Icon icon, int buttons,
                              int defaultButton)
{
    if (ending())
        return Cancel;
    QMessageBox box(m_parent);
    box.setWindowTitle(caption);
    box.setText(text);
    switch (icon) {
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case Icon::Error: box.setIcon(QMessageBox::Critical); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    }
    QMessageBox::StandardButtons standard;
    // Flag bits with no row are ignored. When no known bit is set, the box gets OK alone.
    for (const auto &b : kButtons) {
        if (buttons & b.prompt)
            standard |= b.box;
    }
    box.setStandardButtons(standard ? standard : QMessageBox::StandardButtons(QMessageBox::Ok));
    // box.button is null for buttons not in the box, so only the shown buttons are renamed. A
    // defaultButton that matches no row leaves Qt's own default.
    for (const auto &b : kButtons) {
        if (QAbstractButton *button = box.button(b.box))
            button->setText(QString::fromUtf8(b.caption));
        if (b.prompt == defaultButton)
            box.setDefaultButton(b.box);
    }
    const int result = box.exec();
    if (ending())
        return Cancel; // closed by the program's end, not answered
    // A result that matches no row is reported as Cancel.
    for (const auto &b : kButtons) {
        if (b.box == result)
            return b.prompt;
    }
    return Cancel;
}

std::optional<QString> MessageBoxPrompt::inputText(const QString &caption, const QString &label,
                                                   const QString &initial, bool password)
{
    if (ending())
        return std::nullopt;
    QInputDialog dialog(m_parent);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(label);
    dialog.setTextEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    dialog.setTextValue(initial);
    dialog.setOkButtonText(QStringLiteral("ОК"));
    dialog.setCancelButtonText(QStringLiteral("Отмена"));
    // An accepted empty text comes back as an empty string, not as nullopt, so the caller can tell
    // it from a cancel.
    if (dialog.exec() != QDialog::Accepted || ending())
        return std::nullopt;
    return dialog.textValue();
}

std::optional<QString> MessageBoxPrompt::inputChecked(const QString &caption,
                                                      const QString &label,
                                                      const QString &initial,
                                                      const InputCheck &check)
{
    if (ending())
        return std::nullopt;
    CheckedInputDialog dialog(caption, label, initial, check, m_parent);
    if (dialog.exec() != QDialog::Accepted || ending())
        return std::nullopt;
    return dialog.text();
}

QString MessageBoxPrompt::chooseFile(const QString &caption, const QString &folder,
                                     const QString &filter, bool forSaving)
{
    if (ending())
        return QString();
    // The Qt choosers return an empty string on cancel, so a cancel and the program's end look the
    // same to the caller.
    const QString file = forSaving
                             ? QFileDialog::getSaveFileName(m_parent, caption, folder, filter)
                             : QFileDialog::getOpenFileName(m_parent, caption, folder, filter);
    return ending() ? QString() : file;
}
