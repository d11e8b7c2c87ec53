#pragma once

#include <QDialog>

class QProgressBar;

// The progress window of the balance recalculation: always on top, a
// running animation and the progress of the positions.
class TProcessRecalc : public QDialog
{
    Q_OBJECT

public:
    explicit TProcessRecalc(QWidget *parent = nullptr);

    void setProgress(int position, int count);

    QProgressBar *ProgressBar1;
    QProgressBar *Animate1;
};
