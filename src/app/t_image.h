// The picture control: shows the drawing surface at its natural size from
// its top-left corner, and nothing (the window shows through) before the
// first draw. Natural size is in device pixels: on a screen scaled by 2 the
// picture fills the top-left quarter of the control, pixel for pixel.
#pragma once

#include <QWidget>

#include "render/surface/picture.h"

class TImage : public QWidget {
public:
    TImage(const kestrune::Picture& picture, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const kestrune::Picture& picture_;
};
