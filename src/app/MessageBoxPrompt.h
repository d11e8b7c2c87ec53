#pragma once

#include "common/Prompt.h"

#include <functional>

class QWidget;

// The program's Prompt: real message boxes, input boxes and file choosers.
class MessageBoxPrompt : public Prompt
{
public:
    explicit MessageBoxPrompt(QWidget *parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget *parent) { m_parent = parent; }
    // While it says the program is ending, nothing is shown and every
    // question is answered with a cancel.
    void setEnding(std::function<bool()> ending) { m_ending = std::move(ending); }

    int message(const QString &caption, const QString &text, Icon icon, int buttons,
                int defaultButton) override;
    std::optional<QString> inputText(const QString &caption, const QString &label,
                                     const QString &initial, bool password) override;
    std::optional<QString> inputChecked(const QString &caption, const QString &label,
                                        const QString &initial, const InputCheck &check) override;
    QString chooseFile(const QString &caption, const QString &folder, const QString &filter,
                       bool forSaving) override;

private:
    bool ending() const { return m_ending && m_ending(); }

    QWidget *m_parent;
    std::function<bool()> m_ending;
};
