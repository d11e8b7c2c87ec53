#pragma once

#include <QWidget>

class QLabel;

// The splash window shown while the program starts.
class TfrmDBOpening : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmDBOpening(QWidget *parent = nullptr);
    void setInfo(const QString &text);
    QString info() const;

private:
    QLabel *LabelInfo;
};
