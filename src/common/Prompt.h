#pragma once

#include <QString>

#include <functional>
#include <optional>

// Every message box, question, input box and file chooser of the program goes
// through a Prompt: the program shows real message boxes, tests script the
// answers and record the messages.
class Prompt
{
public:
    enum class Icon { None, Information, Warning, Error, Question };
    enum Button {
        NoButton = 0,
        Ok = 0x1,
        Cancel = 0x2,
        Yes = 0x4,
        No = 0x8,
        Abort = 0x10,
        Retry = 0x20,
        Ignore = 0x40,
    };

    virtual ~Prompt() = default;

    // Shows a message and returns the button pressed (one of Button).
    virtual int message(const QString &caption, const QString &text, Icon icon, int buttons,
                        int defaultButton)
        = 0;
    // Asks for a line of text; nullopt when cancelled.
    virtual std::optional<QString> inputText(const QString &caption, const QString &label,
                                             const QString &initial, bool password)
        = 0;
    // Why a typed text cannot be taken; empty when it can.
    using InputCheck = std::function<QString(const QString &text)>;
    // Asks for a line of text that `check` accepts: the field says why a
    // text is refused while it is typed, and such a text is never returned;
    // nullopt when cancelled.
    virtual std::optional<QString> inputChecked(const QString &caption, const QString &label,
                                                const QString &initial, const InputCheck &check);
    // Asks for a file name; empty when cancelled.
    virtual QString chooseFile(const QString &caption, const QString &folder,
                               const QString &filter, bool forSaving)
        = 0;

    // The caption of most of the program's messages.
    static QString applicationTitle() { return QStringLiteral("Кассовый терминал"); }

    void info(const QString &text, const QString &caption = applicationTitle())
    {
        message(caption, text, Icon::Information, Ok, Ok);
    }
    void warning(const QString &text, const QString &caption = applicationTitle())
    {
        message(caption, text, Icon::Warning, Ok, Ok);
    }
    void error(const QString &text, const QString &caption = applicationTitle())
    {
        message(caption, text, Icon::Error, Ok, Ok);
    }
    // Yes/No question; true for Yes.
    bool question(const QString &text, const QString &caption = applicationTitle(),
                  int defaultButton = Yes)
    {
        return message(caption, text, Icon::Question, Yes | No, defaultButton) == Yes;
    }
};
