#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// One column of a grid layout, in display order. The defaults are what a
// layout text that leaves a property out means.
struct GridColumnLayout
{
    bool visible = true;
    QString fieldName;
    QString caption; // "|" separates the levels of a multi-level title
    QString format;
    int width = 40;
    bool readOnly = true;
    int fontColor = 0; // 0x00BBGGRR, as the texts keep colours
    QString fontName = QStringLiteral("Times New Roman");
    int fontSize = 11;
    bool bold = true;
    bool italic = true;
    bool checkBoxes = true;
    bool sum = true;
    QStringList buttons; // names of the window's actions, one extra button each

    bool operator==(const GridColumnLayout &) const = default;
};

// The look of a data grid as the layout text describes it: the root element
// is named by the grid, its attributes hold the grid's font, colours and row
// height, one "Column_<n>" element per column holds the column's properties.
struct GridLayout
{
    QString gridName;
    bool doubleHeight = false;
    int fontSize = 10;
    QString fontName = QStringLiteral("Times New Roman");
    int fontColor = 0;
    int evenColor = 13488336;
    int oddColor = 16777215;
    std::vector<GridColumnLayout> columns;

    bool operator==(const GridLayout &) const = default;

    // The layout text; values are cut to what an XML file can hold.
    QString toXml() const;
    // Reads a layout text of the grid `gridName`. A text that is not well
    // formed or belongs to another grid is refused: nullopt and the reason in
    // Russian in `error`; the caller keeps the grid as it is.
    static std::optional<GridLayout> fromXml(const QString &text, const QString &gridName,
                                             QString *error = nullptr);
};
