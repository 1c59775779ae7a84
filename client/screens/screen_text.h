#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QString>

#include <cstdio>

// Text placement of the client's screens: positions name a text's left edge
// (or right edge) and its top, measured with the font it is drawn in.

inline int textWidth(const QFont& font, const QString& text) {
    return QFontMetrics(font).horizontalAdvance(text);
}

inline int fontHeight(const QFont& font) { return QFontMetrics(font).height(); }

inline void drawTextTop(QPainter& painter, const QFont& font, const QColor& colour, int left,
                        int top, const QString& text) {
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(QPoint(left, top + QFontMetrics(font).ascent()), text);
}

inline void drawTextTopRight(QPainter& painter, const QFont& font, const QColor& colour, int right,
                             int top, const QString& text) {
    drawTextTop(painter, font, colour, right - textWidth(font, text), top, text);
}

// A number formatted as C's printf does ("%.1f" rounds 11.25 to 11.2).
inline QString printfNumber(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return QString::fromLatin1(buffer);
}
