// The window on a scaled screen (QT_SCALE_FACTOR set by the test's
// environment): controls laid out at the screen's scale, the picture shown
// one picture pixel to one device pixel.
#include <QPushButton>

#include "app/t_image.h"
#include "window_fixture.h"

class WindowScaleTest : public QObject {
    Q_OBJECT

private slots:
    void pictureIsNotResampled() {
        const qreal scale = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble();
        QVERIFY(scale > 1);
        Window w;
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
        QCOMPARE(w.control<QWidget>("Image1")->devicePixelRatioF(), scale);
        w.button("Button1")->click();

        // Controls keep their layout in logical pixels, so they grow with the screen.
        QCOMPARE(w.control<QWidget>("Image1")->geometry(), QRect(96, 0, 512, 512));
        QImage shown = w.control<QWidget>("Image1")->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.size(), QSize(qRound(512 * scale), qRound(512 * scale)));
        shown.setDevicePixelRatio(1);

        const kestrune::Surface& surface = *w->picture().surface();
        const QImage picture(reinterpret_cast<const uchar*>(surface.bits()), 512, 512, 512 * 4,
                             QImage::Format_RGB32);
        QCOMPARE(shown.copy(0, 0, 512, 512), picture);
        // Beyond the picture the window's background shows: it is not stretched.
        const QColor background = w->centralWidget()->palette().color(QPalette::Window);
        QCOMPARE(shown.pixelColor(shown.width() - 1, shown.height() - 1), background);
        QCOMPARE(shown.pixelColor(512, 0), background);
    }
};

QTEST_MAIN(WindowScaleTest)
#include "window_scale_test.moc"
