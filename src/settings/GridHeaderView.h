#pragma once

#include <QHeaderView>

// The column titles of a grid: the title of a check box column stands
// vertically, so that a narrow column still shows it, and a title of two
// levels ("Штрих-код|Внутренний") shows its upper level once over the
// neighbouring columns that share it.
class GridHeaderView : public QHeaderView
{
    Q_OBJECT

public:
    explicit GridHeaderView(QWidget *parent = nullptr);

    bool isVertical(int logical) const;
    // The levels of a column's title, upper first.
    QStringList titleLevels(int logical) const;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logical) const override;
    QSize sectionSizeFromContents(int logical) const override;

private:
    void paintTwoLevels(QPainter *painter, const QRect &rect, int logical,
                        const QStringList &levels) const;
    void drawTitle(QPainter *painter, const QRect &rect, int logical, const QString &text) const;
};
