#pragma once

#include <QString>

#include <functional>

class QTableView;
class QWidget;
class ReportSource;

// The settings the print list window prints by.
struct ListToPrintSettings
{
    QString formsFolder;  // "Каталог печатных форм"
    QString labels;       // "Печатная форма этикеток"
    QString priceTags;    // "Печатная форма ценников"
    QString shelfCards;   // "Печатная форма стелажек"
    QString organisation; // the organisation name, "AptName" of the templates
};

// What the print list window calls outside its folder; the main program
// fills these in with the report engine and the grid layout store.
struct ListToPrintLinks
{
    std::function<ListToPrintSettings()> settings;
    // The report of a template in the preview; false when it could not be shown.
    std::function<bool(QWidget *parent, const QString &templatePath, const ReportSource &source)>
        preview;
    // The template in the designer; saving writes `savePath`.
    std::function<void(QWidget *parent, const QString &templatePath, const ReportSource &source,
                       const QString &savePath)>
        design;
    // The grid's layout on this computer, by the window's class name.
    std::function<void(const QString &windowClass, QTableView *grid)> restoreGridLayout;
    std::function<void(const QString &windowClass, QTableView *grid)> saveGridLayout;
    // A line of the work log.
    std::function<void(const QString &line)> log;
};
