#pragma once

#include <QDialog>

class QPushButton;

// "Вид товара": asked when a marked unit is added to the check. The answer is
// not stored; a dietary supplement gets its code queried.
class TfrmSelectTypeTovar : public QDialog
{
    Q_OBJECT

public:
    enum class Kind { Medicine, Supplement, Other };

    explicit TfrmSelectTypeTovar(QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }

    // Closing the window any other way counts as "other".
    static Kind ask(QWidget *parent);

    QPushButton *btnLS;
    QPushButton *btnBAD;
    QPushButton *btnOther;
    // Holds the focus at show so that Enter chooses nothing.
    QPushButton *btnSelect;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void choose(Kind kind);

    Kind m_kind = Kind::Other;
};
