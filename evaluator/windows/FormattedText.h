// The small formatting language of the parameter hint's rows: "\color{NAME}"
// sets the colour of what follows (clBlack, clGreen, clBlue, clMaroon,
// clNavy, clRed), "\style{+B}" and "\style{-B}" set bold, "\style{~B}"
// toggles it. Anything else is text.
#pragma once

#include <QColor>
#include <QList>
#include <QString>

struct TFormattedRun {
    QString text;
    QColor color;
    bool bold = false;

    bool operator==(const TFormattedRun&) const = default;
};

// Consecutive text in one look is one run; empty runs are left out.
QList<TFormattedRun> ParseFormattedText(const QString& text, const QColor& color);
