#include "ui/figure_label.h"

#include "ui/toolkit.h"

#include <QEvent>

#include <algorithm>

namespace tallivo {
namespace {

// Between the figure and the label's right edge. Qt's own default indent for
// a framed label is half an "x", which costs a figure a digit's room.
constexpr int kIndent = 2;

} // namespace

FigureLabel::FigureLabel(QWidget* parent) : QLabel(parent), m_face(*this)
{
    setIndent(kIndent);
}

void FigureLabel::setFigure(const QString& text)
{
    if (text == this->text())
        return;
    setText(text);
    fit();
}

int FigureLabel::figureRoom() const
{
    return contentsRect().width() - 2 * margin() - std::max(indent(), 0);
}

void FigureLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        m_face.fontChanged(text(), figureRoom());
}

void FigureLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    fit();
}

void FigureLabel::fit()
{
    m_face.fit(text(), figureRoom());
}

} // namespace tallivo
