#include "MessageBoxPrompt.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace {

struct ButtonMap
{
    int prompt;
    QMessageBox::StandardButton box;
};

const ButtonMap kButtons[] = {
    {Prompt::Ok, QMessageBox::Ok},         {Prompt::Cancel, QMessageBox::Cancel},
    {Prompt::Yes, QMessageBox::Yes},       {Prompt::No, QMessageBox::No},
    {Prompt::Abort, QMessageBox::Abort},   {Prompt::Retry, QMessageBox::Retry},
    {Prompt::Ignore, QMessageBox::Ignore},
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
    for (const auto &b : kButtons) {
        if (buttons & b.prompt)
            standard |= b.box;
    }
    box.setStandardButtons(standard ? standard : QMessageBox::StandardButtons(QMessageBox::Ok));
    for (const auto &b : kButtons) {
        if (b.prompt == defaultButton)
            box.setDefaultButton(b.box);
    }
    const int result = box.exec();
    if (ending())
        return Cancel; // closed by the program's end, not answered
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
    bool ok = false;
    const QString text = QInputDialog::getText(m_parent, caption, label,
                                               password ? QLineEdit::Password : QLineEdit::Normal,
                                               initial, &ok);
    if (!ok || ending())
        return std::nullopt;
    return text;
}

QString MessageBoxPrompt::chooseFile(const QString &caption, const QString &folder,
                                     const QString &filter, bool forSaving)
{
    if (ending())
        return QString();
    const QString file = forSaving
                             ? QFileDialog::getSaveFileName(m_parent, caption, folder, filter)
                             : QFileDialog::getOpenFileName(m_parent, caption, folder, filter);
    return ending() ? QString() : file;
}
