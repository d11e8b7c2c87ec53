/*
 * Every Prompt call is first appended to one shared message log. It is then answered from its own
 * first-in, first-out queue, with a fixed fallback when that queue is empty.
 */
#include "ScriptedPrompt.h"

int ScriptedPrompt::message(const QString &caption, const QString &text, Icon icon, int buttons,
                            int defaultButton)
{
    // The message is recorded before answering, so it appears in messages() even when no button
    // was queued.
    m_messages.push_back({caption, text, icon, buttons});
    if (m_buttons.empty())
        return defaultButton;
    const int b = m_buttons.front();
    m_buttons.pop_front();
    return b;
}

std::optional<QString> ScriptedPrompt::inputText(const QString &caption, const QString &label,
                                                 const QString &initial, bool password)
{
    // The label goes in the text slot with no icon; the initial text and password flag are not
    // recorded.
    m_messages.push_back({caption, label, Icon::None, 0});
    if (m_inputs.empty())
        return std::nullopt;
    auto v = m_inputs.front();
    m_inputs.pop_front();
    return v;
}

QString ScriptedPrompt::chooseFile(const QString &caption, const QString &folder,
                                   const QString &filter, bool forSaving)
{
    // The folder goes in the text slot, so texts() lists folders for file choices.
    m_messages.push_back({caption, folder, Icon::None, 0});
    if (m_files.empty())
        return QString();
    const QString f = m_files.front();
    m_files.pop_front();
    return f;
}

// Returns texts in call order across messages, inputs and file choices together.
QStringList ScriptedPrompt::texts() const
{
    QStringList out;
    for (const auto &m : m_messages)
        out << m.text;
    return out;
}
