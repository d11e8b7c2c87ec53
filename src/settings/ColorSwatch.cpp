/*
 * A button bound by reference to an int colour field kept as a Windows colour value, shown as its
 * background. A click hands the current colour to the chooser; a valid answer is written back to
 * the field, shown and announced through colorChanged.
 */
#include "ColorSwatch.h"

#include "Settings.h"

ColorSwatch::ColorSwatch(int &member, Chooser chooser, QWidget *parent)
    : QPushButton(parent), m_member(member), m_chooser(std::move(chooser))
{
    setFixedSize(60, 22);
    connect(this, &QPushButton::clicked, this, &ColorSwatch::choose);
    refresh();
}

QColor ColorSwatch::toQColor(int windowsColor)
{
    return QColor(Settings::colorRed(windowsColor), Settings::colorGreen(windowsColor),
                  Settings::colorBlue(windowsColor));
}

int ColorSwatch::fromQColor(const QColor &color)
{
    return Settings::colorFromRgb(color.red(), color.green(), color.blue());
}

QColor ColorSwatch::color() const
{
    return toQColor(m_member);
}

void ColorSwatch::refresh()
{
    setStyleSheet(
        QStringLiteral("background-color: %1; border: 1px solid gray;").arg(color().name()));
}

void ColorSwatch::choose()
{
    // Without a chooser, clicking does nothing.
    if (!m_chooser)
        return;
    const std::optional<QColor> chosen = m_chooser(color());
    // A cancelled or invalid choice leaves the field as it was and emits nothing.
    if (!chosen || !chosen->isValid())
        return;
    m_member = fromQColor(*chosen);
    refresh();
    emit colorChanged();
}
