#pragma once

#include <QHeaderView>

// The column titles of a grid: the title of a check box column stands
// vertically, so that a narrow column still shows it.
class GridHeaderView : public QHeaderView
{
    Q_OBJECT

public:
    explicit GridHeaderView(QWidget *parent = nullptr);

    bool isVertical(int logical) const;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logical) const override;
    QSize sectionSizeFromContents(int logical) const override;
};
