#pragma once

#include <QPushButton>

namespace tallivo {

// A command button drawn in its own background colour: a flat face in the
// palette's Button colour with the classic raised edge, sunken while pressed.
// Drawn here rather than by the style, which would shade the face with its own
// gradient (Fusion) or ignore the colour altogether (the Windows styles).
class ColourButton : public QPushButton {
    Q_OBJECT

public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tallivo
