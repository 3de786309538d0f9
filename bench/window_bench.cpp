// The window's draws on Qt's clock (QElapsedTimer): the first draw of a
// process, and the draws after it. A first draw is one per process, so run
// each row alone:
//
//   QT_QPA_PLATFORM=offscreen build/bench/window_bench firstDraw:k
//
// (rows k and phi), and nextDraw for the median of ten draws after the first.
// The figures are printed, never checked. (QBENCHMARK is not used: Qt Test
// runs a benchmark's function twice, the first time to warm up, which would
// hide the very first draw.)
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <vector>

#include "app/DrawKestrune.h"

namespace {

double clickMs(QPushButton* button) {
    QElapsedTimer clock;
    clock.start();
    button->click();
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

}  // namespace

class WindowBench : public QObject {
    Q_OBJECT

private slots:
    void firstDraw_data() {
        QTest::addColumn<bool>("phi");
        QTest::newRow("k") << false;
        QTest::newRow("phi") << true;
    }
    void firstDraw() {
        QFETCH(bool, phi);
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(form.picture().empty());  // no draw before this one in the process
        const double ms = clickMs(phi ? form.phiDrawButton : form.kDrawButton);
        QVERIFY(!form.picture().empty());
        qInfo("first draw: %.2f ms", ms);
    }

    void nextDraw_data() { firstDraw_data(); }
    void nextDraw() {
        QFETCH(bool, phi);
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QPushButton* button = phi ? form.phiDrawButton : form.kDrawButton;
        button->click();
        std::vector<double> ms;
        for (int i = 0; i < 10; ++i) ms.push_back(clickMs(button));
        std::sort(ms.begin(), ms.end());
        qInfo("next draws: median %.2f ms (of 10)", (ms[4] + ms[5]) / 2);
    }
};

QTEST_MAIN(WindowBench)
#include "window_bench.moc"
