/*
 * Progress window for the balance recalculation. It stays above other windows and has no close
 * button in its title. It shows a busy bar and a bar of position over count, fed through
 * setProgress().
 */
#include "TProcessRecalc.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

TProcessRecalc::TProcessRecalc(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ProcessRecalc"));
    setWindowTitle(QStringLiteral("Пересчет остатков"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    auto *layout = new QVBoxLayout(this);
    // a busy bar runs while the database works between two progress steps
    Animate1 = new QProgressBar(this);
    Animate1->setObjectName(QStringLiteral("Animate1"));
    // A range of 0 to 0 makes QProgressBar show a busy indicator instead of a value.
    Animate1->setRange(0, 0);
    Animate1->setTextVisible(false);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    layout->addWidget(Animate1);
    layout->addWidget(ProgressBar1);
    resize(360, 90);
}

void TProcessRecalc::setProgress(int position, int count)
{
    // A count of zero or less is raised to 1 so the range stays valid, and the position is capped
    // at the range. For example setProgress(5, 0) shows a full bar of 1 out of 1.
    ProgressBar1->setRange(0, std::max(count, 1));
    ProgressBar1->setValue(std::min(position, std::max(count, 1)));
}
