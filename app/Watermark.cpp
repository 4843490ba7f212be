/*
 * Paints a faint two-part watermark in the middle of a black MDI area. On each paint,
 * watermarkHeight raises the font height until both parts together are wider than 55 % of the
 * viewport. The two parts are then drawn side by side in one dark colour, the second in bold
 * italic.
 */
#include "app/Watermark.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

namespace kestrum {

namespace {

const QString kFirstText = QStringLiteral("KESTRUM2");
const QString kSecondText; // drawn bold italic right after the first; empty by design
const QColor kWatermarkColour(21, 21, 21);

QFont watermarkFont(int height, bool italic)
{
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(height);
    font.setBold(true);
    font.setItalic(italic);
    return font;
}

int textWidth(const QString& text, int height, bool italic)
{
    return QFontMetrics(watermarkFont(height, italic)).horizontalAdvance(text);
}

} // namespace

int watermarkHeight(int clientWidth, const std::function<int(int height)>& measure)
{
    // A zero or negative width gives no ratio to test, so nothing is drawn.
    if (clientWidth <= 0)
        return 0;
    // Example: with clientWidth 1000 and measure giving 6 px per unit of height, height 91
    // measures 546 (0.546), height 92 measures 552 (0.552 > 0.55), so 93 is returned.
    int height = 10;
    for (;;) {
        const int width = measure(height);
        ++height;
        // The loop stops with 0 past 1000, so it cannot go on forever when the text never gets
        // wide enough.
        if (height > 1000)
            return 0;
        if (double(width) / clientWidth > 0.55)
            return height;
    }
}

WatermarkMdiArea::WatermarkMdiArea(QWidget* parent)
    : QMdiArea(parent)
{
    setBackground(QBrush(Qt::black));
}

void WatermarkMdiArea::paintEvent(QPaintEvent* event)
{
    // The base class paints the black background first, so the watermark lands on top of it.
    QMdiArea::paintEvent(event);
    const QRect client = viewport()->rect();
    m_lastHeight = watermarkHeight(client.width(), [](int height) {
        return textWidth(kFirstText, height, false) + textWidth(kSecondText, height, true);
    });
    if (m_lastHeight == 0)
        return;
    const QFont first = watermarkFont(m_lastHeight, false);
    const QFont second = watermarkFont(m_lastHeight, true);
    const QFontMetrics firstMetrics(first);
    const QFontMetrics secondMetrics(second);
    const int firstWidth = firstMetrics.horizontalAdvance(kFirstText);
    const int secondWidth = secondMetrics.horizontalAdvance(kSecondText);
    // Both parts are centred as one run, with the second starting where the first ends; each part
    // is centred vertically by its own line height.
    const int x = client.width() / 2 - (firstWidth + secondWidth) / 2;

    QPainter painter(viewport());
    painter.setPen(kWatermarkColour);
    painter.setFont(first);
    painter.drawText(QRect(x, client.height() / 2 - firstMetrics.height() / 2, firstWidth, firstMetrics.height()),
                     Qt::AlignLeft | Qt::AlignTop, kFirstText);
    painter.setFont(second);
    painter.drawText(QRect(x + firstWidth, client.height() / 2 - secondMetrics.height() / 2, secondWidth,
                           secondMetrics.height()),
                     Qt::AlignLeft | Qt::AlignTop, kSecondText);
}

} // namespace kestrum
