/*
 * Builds a dialog of six text fields, three for the scanner prefix and three for the suffix, that
 * edits the scanner section of a Settings object it holds by reference, so that object must
 * outlive the dialog. Each time the dialog is shown, the fields are refilled from that section.
 * Accepting copies the field texts into the section and saves it. Rejecting reloads the stored
 * section and shows it in the fields before closing.
 */
#include "TfrmConfigScaner.h"

#include "Settings.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Adds a line edit to the group's layout, so the group must already have one; addGroup installs
// it. Each field takes at most 3 characters.
QLineEdit *addField(QGroupBox *group, const char *name)
{
    auto *edit = new QLineEdit(group);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(3);
    edit->setFixedWidth(60);
    group->layout()->addWidget(edit);
    return edit;
}

// The new QHBoxLayout becomes the group's own layout. The group is then added to the parent's
// layout, so the parent needs a layout before the first call.
QGroupBox *addGroup(QWidget *parent, const QString &caption)
{
    auto *group = new QGroupBox(caption, parent);
    new QHBoxLayout(group);
    parent->layout()->addWidget(group);
    return group;
}

} // namespace

TfrmConfigScaner::TfrmConfigScaner(Settings &settings, QWidget *parent)
    : QDialog(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("frmConfigScaner"));
    setWindowTitle(QStringLiteral("Настройка сканера"));
    // Must come before addGroup and layout()->addWidget, which both use this layout.
    new QVBoxLayout(this);
    QGroupBox *prefix =
        addGroup(this, QStringLiteral("Префикс сканера (если стоит 0 то символ не используется)"));
    edtPrefix1 = addField(prefix, "edtPrefix1");
    edtPrefix2 = addField(prefix, "edtPrefix2");
    edtPrefix3 = addField(prefix, "edtPrefix3");
    QGroupBox *suffix =
        addGroup(this, QStringLiteral("Суффикс сканера (если стоит 0 то символ не используется)"));
    edtSufix1 = addField(suffix, "edtSufix1");
    edtSufix2 = addField(suffix, "edtSufix2");
    edtSufix3 = addField(suffix, "edtSufix3");

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("Запомнить"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    QPushButton *cancel =
        buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    layout()->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmConfigScaner::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TfrmConfigScaner::reject);
}

void TfrmConfigScaner::showValues()
{
    const Settings::Scaner &s = m_settings.scaner;
    edtPrefix1->setText(s.edtPrefix1);
    edtPrefix2->setText(s.edtPrefix2);
    edtPrefix3->setText(s.edtPrefix3);
    edtSufix1->setText(s.edtSufix1);
    edtSufix2->setText(s.edtSufix2);
    edtSufix3->setText(s.edtSufix3);
}

void TfrmConfigScaner::showEvent(QShowEvent *event)
{
    // Refilling on every show makes the fields match the settings as they are now, even if they
    // changed since the last time the dialog was open.
    showValues();
    QDialog::showEvent(event);
}

void TfrmConfigScaner::accept()
{
    Settings::Scaner &s = m_settings.scaner;
    // Texts are stored as typed, with no check. saveScaner runs only after all six are copied, so
    // it saves the new values.
    s.edtPrefix1 = edtPrefix1->text();
    s.edtPrefix2 = edtPrefix2->text();
    s.edtPrefix3 = edtPrefix3->text();
    s.edtSufix1 = edtSufix1->text();
    s.edtSufix2 = edtSufix2->text();
    s.edtSufix3 = edtSufix3->text();
    m_settings.saveScaner();
    QDialog::accept();
}

void TfrmConfigScaner::reject()
{
    // Replaces the in-memory section with the stored one, dropping any unsaved change made to it.
    // showValues then puts those values back into the fields.
    m_settings.loadScaner();
    showValues();
    QDialog::reject();
}
