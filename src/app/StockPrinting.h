#pragma once

#include "printing/ListToPrintLinks.h"
#include "printing/PrintMenu.h"

#include <QPointer>
#include <QString>

#include <functional>

class GridLayoutStore;
class Prompt;
class QMenu;
class QWidget;
class ReportEngine;

namespace fb {
class Attachment;
}

// The stock view's printing: its print menu ("Текущие остатки", no group,
// the print list first, then the templates over the data set of the current
// stock) and the print list window that menu opens.
class StockPrinting
{
public:
    struct Parts
    {
        fb::Attachment &att;
        Prompt &prompt;
        ReportEngine &engine;
        // the forms, template names and organisation of the settings now
        std::function<ListToPrintSettings()> settings;
        // the current storage
        std::function<int()> storage;
        GridLayoutStore *grids = nullptr; // the layouts of the print list's grid
        std::function<void(const QString &line)> log;
    };

    static QString printListItemCaption() { return QStringLiteral("Напечатать ценники/этикетки"); }

    explicit StockPrinting(Parts parts);

    // What PrintMenu builds the stock view's menu from.
    PrintMenu::Window menuWindow(QWidget *parent);
    // The print list window's settings, report engine and grid layouts.
    ListToPrintLinks listLinks();
    // "Напечатать ценники/этикетки": the print list window, modal.
    void openPrintList(QWidget *parent);
    // AssortimentLinks::fillPrintMenu: the stock view's print menu, built anew.
    void fillPrintMenu(QMenu *menu);

private:
    Parts m_parts;
    QPointer<PrintMenu> m_menu; // owned by the stock view's menu
};
