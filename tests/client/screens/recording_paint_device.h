/*
 * Records QPainter calls as data instead of rendering them. A painter opened on the device gets
 * its engine, which remembers the current pen and brush and appends each supported drawing call to
 * a list for its kind. The device's accessors then read those lists. Order is kept within a list
 * but not between kinds, so what covers what cannot be told.
 */
#pragma once

#include <QColor>
#include <QFont>
#include <QLineF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <vector>

// A paint device that keeps what was drawn on it: every text with its
// baseline point, font and pen, every line, rectangle and path. Screens drawn
// on it can be checked by position and colour without reading pixels.
class RecordingPaintDevice : public QPaintDevice {
public:
    struct Text {
        QString text;
        QPointF baseline;
        QFont font;
        QColor colour;
    };
    struct Line {
        QLineF line;
        QColor colour;
        qreal width;
    };
    struct Rect {
        QRectF rect;
        QColor brush;  // invalid without fill
        bool outlined;
    };
    // Holds the pen's colour only; a fill is not recorded.
    struct Path {
        QPainterPath path;
        QColor colour;
    };

    RecordingPaintDevice(int width, int height) : width_(width), height_(height) {}
    ~RecordingPaintDevice() override = default;

    QPaintEngine* paintEngine() const override { return &engine_; }

    // These are references to the live lists: further drawing or clear() changes them, whereas
    // find() returns copies.
    const std::vector<Text>& texts() const { return engine_.texts; }
    const std::vector<Line>& lines() const { return engine_.lines; }
    const std::vector<Rect>& rects() const { return engine_.rects; }
    const std::vector<Path>& paths() const { return engine_.paths; }
    void clear() {
        engine_.texts.clear();
        engine_.lines.clear();
        engine_.rects.clear();
        engine_.paths.clear();
    }
    // The texts equal to `text`, in the order drawn.
    std::vector<Text> find(const QString& text) const {
        std::vector<Text> found;
        for (const Text& t : engine_.texts)
            if (t.text == text)
                found.push_back(t);
        return found;
    }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth: return width_;
        case PdmHeight: return height_;
        // At 96 dots an inch, 960 pixels are 254 mm. Integer division rounds down: 100 pixels give
        // 26 mm.
        case PdmWidthMM: return width_ * 254 / 960;
        case PdmHeightMM: return height_ * 254 / 960;
        case PdmNumColors: return 0x7fffffff;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    class Engine : public QPaintEngine {
    public:
        // Claiming every feature keeps QPainter from emulating drawing through simpler calls.
        // Since updateState ignores transforms, points are recorded as passed, before any
        // translation or scaling.
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        Type type() const override { return User; }
        // QPainter reports only what changed since the last call, so the pen and brush must be
        // kept between calls.
        void updateState(const QPaintEngineState& state) override {
            if (state.state() & DirtyPen)
                pen = state.pen();
            if (state.state() & DirtyBrush)
                brush = state.brush();
        }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawTextItem(const QPointF& p, const QTextItem& item) override {
            texts.push_back({item.text(), p, item.font(), pen.color()});
        }
        void drawLines(const QLineF* l, int count) override {
            for (int i = 0; i < count; ++i)
                lines.push_back({l[i], pen.color(), pen.widthF()});
        }
        // Integer rectangles arrive here too, converted by the base class. A fillRect with a
        // colour gives that brush and outlined false; a default pen without a brush gives an
        // invalid colour and outlined true.
        void drawRects(const QRectF* r, int count) override {
            for (int i = 0; i < count; ++i)
                rects.push_back({r[i], brush.style() == Qt::NoBrush ? QColor() : brush.color(),
                                 pen.style() != Qt::NoPen});
        }
        // Ellipses also end up here, because the base class turns them into paths.
        void drawPath(const QPainterPath& path) override { paths.push_back({path, pen.color()}); }
        // Polygons and polylines leave no trace, so a test cannot check them.
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}

        QPen pen;
        QBrush brush;
        std::vector<Text> texts;
        std::vector<Line> lines;
        std::vector<Rect> rects;
        std::vector<Path> paths;
    };

    int width_;
    int height_;
    // Mutable because paintEngine() is const but must hand out an engine that can be changed.
    mutable Engine engine_;
};
