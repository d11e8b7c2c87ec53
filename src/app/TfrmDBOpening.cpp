/*
 * A frameless, always-on-top splash window of fixed size with one centred, enlarged label; setInfo
 * replaces the label's text and forces it onto the screen at once, so progress can be shown while
 * startup work blocks the GUI thread.
 */
#include "TfrmDBOpening.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

TfrmDBOpening::TfrmDBOpening(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmDBOpening"));
    auto *layout = new QVBoxLayout(this);
    LabelInfo = new QLabel(QStringLiteral("Загрузка программы..."), this);
    LabelInfo->setObjectName(QStringLiteral("LabelInfo"));
    LabelInfo->setAlignment(Qt::AlignCenter);
    QFont f = LabelInfo->font();
    f.setPointSize(f.pointSize() + 4);
    LabelInfo->setFont(f);
    layout->addWidget(LabelInfo);
    setFixedSize(360, 120);
    setStyleSheet(QStringLiteral("QWidget#frmDBOpening { border: 1px solid #5a7fa8; "
                                 "background: #eef3f8; }"));
}

void TfrmDBOpening::setInfo(const QString &text)
{
    LabelInfo->setText(text);
    repaint();
    // Lets the new text be painted even though the caller keeps the event loop busy with blocking
    // work.
    QApplication::processEvents();
}

QString TfrmDBOpening::info() const
{
    return LabelInfo->text();
}
