#pragma once

#include "ColorSwatch.h"
#include "GridLayout.h"

#include <QDialog>

class QAction;
class QCheckBox;
class TfrmListActions;
class QFontComboBox;
class QPushButton;
class QSpinBox;
class QTableWidget;

// "Редактор свойств таблицы": the grid's font, colours and row height above,
// one row per column below, in display order. On "Применить изменения" the
// edited layout is `result()`.
class TfrmEditTableProperties : public QDialog
{
    Q_OBJECT

public:
    enum EditorColumn {
        colNum,
        colCaption,
        colField,
        colFormat,
        colVisible,
        colWidth,
        colReadOnly,
        colFontName,
        colFontColor,
        colFontSize,
        colBold,
        colItalic,
        colCheckBoxes,
        colSum,
        colButtons,
        EditorColumnCount
    };

    explicit TfrmEditTableProperties(ColorSwatch::Chooser chooser, QWidget *parent = nullptr);

    // Fills the editor; `fields` are offered in the "Поле данных" column.
    void fill(const GridLayout &layout, const QStringList &fields);
    GridLayout result() const;
    // The actions of the grid's window, offered for the extra buttons.
    void setActions(const QList<QAction *> &actions) { m_actions = actions; }
    // The "Доп. кнопки" cell of a row: the action chooser.
    void chooseButtons(int row);

    QCheckBox *cbDoubleHeight;
    QSpinBox *edtFontSize;
    QFontComboBox *cbFontName;
    ColorSwatch *clFont;
    ColorSwatch *clEvenRows;
    ColorSwatch *clOddRows;
    QTableWidget *gridColumns;
    QPushButton *btnUp;
    QPushButton *btnDown;
    QPushButton *btnOk;
    QPushButton *btnCancel;
    TfrmListActions *frmListActions;

private:
    void addRow(const GridColumnLayout &c);
    void moveRow(int delta);
    // A change of the general font carries over to the rows that had the
    // previous general value.
    void generalFontChanged();

    GridLayout m_layout; // the root values the controls edit
    QStringList m_fields;
    QList<QAction *> m_actions;
    QString m_prevFontName;
    int m_prevFontSize = 10;
    int m_prevFontColor = 0;
};
