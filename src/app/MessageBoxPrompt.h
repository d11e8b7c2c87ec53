#pragma once

#include "common/Prompt.h"

class QWidget;

// The program's Prompt: real message boxes, input boxes and file choosers.
class MessageBoxPrompt : public Prompt
{
public:
    explicit MessageBoxPrompt(QWidget *parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget *parent) { m_parent = parent; }

    int message(const QString &caption, const QString &text, Icon icon, int buttons,
                int defaultButton) override;
    std::optional<QString> inputText(const QString &caption, const QString &label,
                                     const QString &initial, bool password) override;
    std::optional<QString> inputChecked(const QString &caption, const QString &label,
                                        const QString &initial, const InputCheck &check) override;
    QString chooseFile(const QString &caption, const QString &folder, const QString &filter,
                       bool forSaving) override;

private:
    QWidget *m_parent;
};
