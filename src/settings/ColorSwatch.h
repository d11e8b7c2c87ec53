#pragma once

#include <QColor>
#include <QPushButton>

#include <functional>
#include <optional>

// A button that shows a colour kept as a Windows colour value (0x00BBGGRR);
// a click asks for a new colour, preset to the current one.
class ColorSwatch : public QPushButton
{
    Q_OBJECT

public:
    using Chooser = std::function<std::optional<QColor>(const QColor &current)>;

    ColorSwatch(int &member, Chooser chooser, QWidget *parent = nullptr);

    QColor color() const;
    // Shows the member's colour again.
    void refresh();

    static QColor toQColor(int windowsColor);
    static int fromQColor(const QColor &color);

signals:
    void colorChanged();

private:
    void choose();

    int &m_member;
    Chooser m_chooser;
};
