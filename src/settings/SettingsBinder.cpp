/*
 * Fills settings members from controls and controls from members. Each bind call connects the
 * control's change signal to a lambda that writes the member and emits changed(), and keeps a
 * refresher that shows the member in the control. refresh() runs the refreshers in bind order, for
 * example after a load.
 */
#include "SettingsBinder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QValidator>

namespace {

// Control characters (a scanner's group separator, a pasted form feed) are
// refused where they are typed: no setting holds one.
class NoControlCharacters : public QValidator
{
public:
    using QValidator::QValidator;
    // Any Other_Control character anywhere in the text makes the whole edit Invalid, so the line
    // edit refuses that keystroke or paste.
    State validate(QString &input, int &) const override
    {
        for (const QChar c : input) {
            if (c.category() == QChar::Other_Control)
                return Invalid;
        }
        return Acceptable;
    }
};

} // namespace

void SettingsBinder::bind(QCheckBox *box, bool &member)
{
    connect(box, &QCheckBox::toggled, this, [this, &member](bool on) {
        member = on;
        emit changed();
    });
    m_refreshers.push_back([box, &member] {
        // Blocking the control's signals keeps the refresh from firing the change lambda, so
        // refresh() never emits changed() or writes the member back through the signal path.
        const QSignalBlocker block(box);
        box->setChecked(member);
    });
}

void SettingsBinder::bind(QLineEdit *edit, QString &member)
{
    // A validator already set on the field is kept; only a field without one gets the
    // control-character filter.
    if (!edit->validator())
        edit->setValidator(new NoControlCharacters(edit));
    connect(edit, &QLineEdit::textChanged, this, [this, &member](const QString &text) {
        member = text;
        emit changed();
    });
    m_refreshers.push_back([edit, &member] {
        const QSignalBlocker block(edit);
        edit->setText(member);
        // A field with a length limit keeps only what it shows.
        member = edit->text();
    });
}

void SettingsBinder::bind(QSpinBox *spin, int &member)
{
    connect(spin, &QSpinBox::valueChanged, this, [this, &member](int value) {
        member = value;
        emit changed();
    });
    m_refreshers.push_back([spin, &member] {
        const QSignalBlocker block(spin);
        // Reading the value back stores what the spin box accepted: with a maximum of 99, a member
        // of 500 becomes 99.
        spin->setValue(member);
        member = spin->value();
    });
}

void SettingsBinder::bind(QDateEdit *edit, QDate &member)
{
    connect(edit, &QDateEdit::dateChanged, this, [this, &member](const QDate &date) {
        member = date;
        emit changed();
    });
    m_refreshers.push_back([edit, &member] {
        const QSignalBlocker block(edit);
        edit->setDate(member);
    });
}

void SettingsBinder::bindIndex(QComboBox *combo, int &member)
{
    connect(combo, &QComboBox::currentIndexChanged, this, [this, &member](int index) {
        member = index;
        emit changed();
    });
    m_refreshers.push_back([combo, &member] {
        const QSignalBlocker block(combo);
        // An index outside the list shows no entry; because signals are blocked, the member keeps
        // its out-of-range value, e.g. 7 with five entries stays 7.
        combo->setCurrentIndex(member >= 0 && member < combo->count() ? member : -1);
    });
}

void SettingsBinder::bindText(QComboBox *combo, QString &member)
{
    connect(combo, &QComboBox::currentIndexChanged, this, [this, combo, &member](int index) {
        member = index >= 0 ? combo->itemText(index) : QString();
        emit changed();
    });
    m_refreshers.push_back([combo, &member] {
        const QSignalBlocker block(combo);
        // findText gives -1 for a text not among the entries, so nothing is selected and the
        // member keeps that text.
        combo->setCurrentIndex(combo->findText(member, Qt::MatchExactly));
    });
}

void SettingsBinder::refresh()
{
    for (const auto &r : m_refreshers)
        r();
}
