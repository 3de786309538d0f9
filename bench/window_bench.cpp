// The window's draws on Qt Test's clock: the first draw of a process, and the
// draws after it. A first draw is one per process, so run each row alone:
//
//   QT_QPA_PLATFORM=offscreen build/bench/window_bench firstDraw:k
//
// (rows k and phi), and nextDraw for the draws after the first.
#include <QPushButton>
#include <QTest>

#include "app/DrawKestrune.h"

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
        QPushButton* button = phi ? form.Button3 : form.Button1;
        QBENCHMARK_ONCE { button->click(); }
        QVERIFY(!form.picture().empty());
    }

    void nextDraw_data() { firstDraw_data(); }
    void nextDraw() {
        QFETCH(bool, phi);
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QPushButton* button = phi ? form.Button3 : form.Button1;
        button->click();
        QBENCHMARK { button->click(); }
    }
};

QTEST_MAIN(WindowBench)
#include "window_bench.moc"
