#include "app/fonts.h"

namespace kestrune::app {

namespace {

struct StandIn {
    const char* family;
    QFont::Stretch stretch;
    bool bold;
};

// DejaVu Sans Condensed Bold (fonts-dejavu-extra) is the closest installed
// match to Impact's narrow heavy strokes; IPAPGothic (fonts-ipafont-gothic)
// is proportional like the Japanese original; the phi is drawn as a real
// Greek letter in DejaVu Serif, whose upright phi resembles Symbol's.
StandIn standIn(Face face) {
    switch (face) {
        case Face::Impact: return {"DejaVu Sans", QFont::Condensed, true};
        case Face::Symbol: return {"DejaVu Serif", QFont::Unstretched, false};
        case Face::PGothic: return {"IPAPGothic", QFont::Unstretched, false};
    }
    return {"DejaVu Sans", QFont::Unstretched, false};
}

}  // namespace

QFont font(Face face, int pixelSize, bool bold) {
    const StandIn s = standIn(face);
    QFont f(QString::fromLatin1(s.family));
    f.setPixelSize(pixelSize);
    f.setStretch(s.stretch);
    f.setBold(s.bold || bold);
    return f;
}

}  // namespace kestrune::app
