#pragma once

#include <QDialog>

class QLineEdit;
class Settings;

// "Настройка сканера": the scanner's three prefix and three suffix
// characters. "Запомнить" stores the fields as typed; "Отмена" or closing
// reads the stored values back.
class TfrmConfigScaner : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmConfigScaner(Settings &settings, QWidget *parent = nullptr);

    void accept() override;
    void reject() override;
    // The settings' values into the fields.
    void showValues();

    QLineEdit *edtPrefix1;
    QLineEdit *edtPrefix2;
    QLineEdit *edtPrefix3;
    QLineEdit *edtSufix1;
    QLineEdit *edtSufix2;
    QLineEdit *edtSufix3;

protected:
    void showEvent(QShowEvent *event) override;

private:
    Settings &m_settings;
};
