#pragma once

#include <functional>

#include <QMdiArea>

namespace kestrum {

// Character height of the background watermark: the first height, counting
// up from 10 pixels, at which the text covers more than 55 % of the client
// width, plus one. Zero means the text is never wide enough (nothing is drawn).
// measure(height) gives the width of the whole text at that height.
int watermarkHeight(int clientWidth, const std::function<int(int height)>& measure);

// The frame's client area: black, with "KESTRUM2" faintly in the middle.
class WatermarkMdiArea : public QMdiArea {
    Q_OBJECT
public:
    explicit WatermarkMdiArea(QWidget* parent = nullptr);

    // The height last drawn, 0 before the first paint or when nothing fitted.
    int lastWatermarkHeight() const { return m_lastHeight; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_lastHeight = 0;
};

} // namespace kestrum
