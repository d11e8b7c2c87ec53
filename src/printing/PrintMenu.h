#pragma once

#include "printing/ReportSource.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QWidget;
class ReportEngine;

// The print drop-down of a document window. Built each time it is shown:
// the window's first items, one item per template found in the forms folder
// for the window's caption and group suffix, a separator and
// "Оформить отчет" (the designer on an empty template). Choosing a template
// previews it over the window's data; Ctrl + right click on a template opens
// it in the designer instead.
class PrintMenu : public QObject
{
    Q_OBJECT

public:
    struct Item
    {
        QString caption;
        std::function<void()> action;
    };
    struct Window
    {
        QString caption; // "Документы", "Текущие остатки", ...
        QString suffix;  // "_Приходные", ... or empty
        std::function<QString()> folder; // the forms folder of the settings now
        std::function<ReportSource()> source;
        QList<Item> firstItems;
    };

    // `menu` is the window's drop-down (for example a tool button's menu);
    // the print menu fills it and handles its items from now on.
    PrintMenu(QMenu *menu, Window window, ReportEngine &engine);

    QMenu *menu() const { return m_menu; }
    // Builds the menu now (done on every show).
    void fill();
    // The file a template item prints; empty for other items or when no file is left.
    QString templateFile(const QAction *action) const;

    static QString designItemCaption() { return QStringLiteral("Оформить отчет"); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void preview(const QString &name);
    void design(const QString &file);
    QWidget *dialogParent() const;

    QMenu *m_menu; // owns this object
    Window m_window;
    ReportEngine &m_engine;
};
