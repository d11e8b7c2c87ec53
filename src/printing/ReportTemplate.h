#pragma once

#include <QString>

// A report template file: HTML with Mustache tags, UTF-8.
class ReportTemplate
{
public:
    // Larger files are refused: no real form comes near it, and the editor
    // and the renderer keep the whole text in memory several times over.
    static constexpr qint64 kMaxSize = 2 * 1024 * 1024;

    struct Loaded
    {
        QString text;
        // Russian, for the user; empty when the text was read.
        QString error;
        bool ok() const { return error.isEmpty(); }
    };

    static Loaded load(const QString &path);
};
