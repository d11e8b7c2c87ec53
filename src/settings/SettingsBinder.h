#pragma once

#include <QObject>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QDate;
class QDateEdit;
class QLineEdit;
class QSpinBox;
class QString;

// Ties controls to members of the settings: a change in a control is in the
// member at once (the other modules read the members), and refresh() shows
// the members again after a load. The members must outlive the controls.
class SettingsBinder : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    void bind(QCheckBox *box, bool &member);
    void bind(QLineEdit *edit, QString &member);
    void bind(QSpinBox *spin, int &member);
    void bind(QDateEdit *edit, QDate &member);
    // The chosen entry's index (-1 = none).
    void bindIndex(QComboBox *combo, int &member);
    // The chosen entry's text; a text not among the entries selects nothing.
    void bindText(QComboBox *combo, QString &member);

    void refresh();

signals:
    // After any control changed its member.
    void changed();

private:
    std::vector<std::function<void()>> m_refreshers;
};
