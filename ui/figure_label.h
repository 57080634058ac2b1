#pragma once

#include "ui/toolkit.h"

#include <QLabel>

namespace tallivo {

// A result label: a figure, right-aligned in the face it is given, or in that
// face made just small enough where the figure is wider than the label. The
// figure is never cut off at the edge nor elided.
class FigureLabel : public QLabel {
    Q_OBJECT

public:
    explicit FigureLabel(QWidget* parent = nullptr);

    void setFigure(const QString& text);
    // The width the figure has inside the frame, the margin and the indent.
    int figureRoom() const;

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();

    FittedFace m_face;
};

} // namespace tallivo
