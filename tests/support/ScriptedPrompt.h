#pragma once

#include "common/Prompt.h"

#include <QStringList>

#include <deque>
#include <vector>

// A Prompt for tests: records every message and answers from queues, so no
// test ever blocks on a modal box. An empty answer queue answers the default
// button, cancels inputs and file choices.
class ScriptedPrompt : public Prompt
{
public:
    struct Message
    {
        QString caption;
        QString text;
        Icon icon;
        int buttons;
    };

    int message(const QString &caption, const QString &text, Icon icon, int buttons,
                int defaultButton) override;
    std::optional<QString> inputText(const QString &caption, const QString &label,
                                     const QString &initial, bool password) override;
    QString chooseFile(const QString &caption, const QString &folder, const QString &filter,
                       bool forSaving) override;

    void queueButton(int button) { m_buttons.push_back(button); }
    void queueInput(std::optional<QString> text) { m_inputs.push_back(std::move(text)); }
    void queueFile(const QString &file) { m_files.push_back(file); }

    const std::vector<Message> &messages() const { return m_messages; }
    QStringList texts() const;
    void clear() { m_messages.clear(); }

private:
    std::vector<Message> m_messages;
    std::deque<int> m_buttons;
    std::deque<std::optional<QString>> m_inputs;
    std::deque<QString> m_files;
};
