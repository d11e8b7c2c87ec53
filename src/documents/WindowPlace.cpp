/*
 * Keeps a window's position and size in the parameters store and puts it back. restore reads four
 * values under the window's name, falls back to the window's current geometry for any that are
 * missing, and only moves the window when at least one was read. fit then gives the rectangle its
 * minimum size and pushes its top-left corner onto the screen. Example: stored (-50, 10, 30, 15)
 * on a screen starting at (0, 0) becomes (0, 10, 40, 20).
 */
#include "WindowPlace.h"

#include "data/ParamsStore.h"
#include "data/fb/Fb.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

QRect WindowPlace::fit(const QRect &stored, const QRect &screen)
{
    QRect r = stored;
    r.setWidth(std::max(r.width(), MinWidth));
    r.setHeight(std::max(r.height(), MinHeight));
    // Only the left and top edges are held to the screen; a window may still reach past the right
    // or bottom edge.
    r.moveLeft(std::max(r.left(), screen.left()));
    r.moveTop(std::max(r.top(), screen.top()));
    return r;
}

void WindowPlace::restore(QWidget &window, const ParamsStore &params, const QString &item)
{
    const QRect current = window.geometry();
    // Each read sets the shared `found` flag on its own success, so one readable value out of four
    // is enough to restore.
    auto read = [&](const char *param, int fallback, bool *found) {
        try {
            bool ok = false;
            const int v = params.read(item, QString::fromLatin1(param)).toInt(&ok);
            if (ok) {
                *found = true;
                return v;
            }
        } catch (const fb::Error &) {
            // a window's place is not worth a message
        }
        return fallback;
    };
    bool found = false;
    const QRect stored(read("Left", current.x(), &found), read("Top", current.y(), &found),
                       read("Width", current.width(), &found),
                       read("Height", current.height(), &found));
    // Nothing readable at all, including a store that threw on every read, leaves the window
    // untouched.
    if (!found)
        return;
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen the area is empty at the origin, so the corner is only kept at or
    // above (0, 0).
    window.setGeometry(fit(stored, screen ? screen->availableGeometry() : QRect(0, 0, 0, 0)));
}

void WindowPlace::save(const QWidget &window, ParamsStore &params, const QString &item)
{
    const QRect g = window.geometry();
    // The batch object stays alive until the function returns, so it spans all four writes.
    ParamsStore::Batch batch(params);
    params.write(item, QStringLiteral("Top"), QString::number(g.y()));
    params.write(item, QStringLiteral("Left"), QString::number(g.x()));
    params.write(item, QStringLiteral("Height"), QString::number(g.height()));
    params.write(item, QStringLiteral("Width"), QString::number(g.width()));
}

void WindowPlace::saveAsChooser(const QWidget &window, ParamsStore &params, const QString &item)
{
    const QRect g = window.geometry();
    ParamsStore::Batch batch(params);
    params.write(item, QStringLiteral("Левая_позиция"), QString::number(g.x()));
    params.write(item, QStringLiteral("Верхняя_позиция"), QString::number(g.y()));
    params.write(item, QStringLiteral("Ширина"), QString::number(g.width()));
    params.write(item, QStringLiteral("Высота"), QString::number(g.height()));
}
