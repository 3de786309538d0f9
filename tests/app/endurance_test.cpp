// Long use of one window: many draws of every kind with errors in between.
// The window must keep working, hold its memory steady, and still save a
// byte-correct picture at the end.
#include <unistd.h>

#include <QAbstractButton>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <fstream>
#include <functional>

#include "app/t_radio_group.h"
#include "picture/picture_format.h"
#include "window_fixture.h"

namespace {

long residentKiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

void choose(TRadioGroup* group, int index) { group->item(index)->click(); }

}  // namespace

class EnduranceTest : public QObject {
    Q_OBJECT

    struct Step {
        int field;  // 0: leave the panel as it is
        const char* text;
        std::function<void(TForm1*)> act;
        const char* error;  // the error box's text, or nullptr
    };

    // One round: every draw kind, every kind of error, both radio groups.
    std::vector<Step> round(int i) {
        const auto k = [](TForm1* f) { control<QPushButton>(f, "Button1")->click(); };
        const auto phi = [](TForm1* f) { control<QPushButton>(f, "Button3")->click(); };
        const auto p = [](TForm1* f) {  // the button stays disabled in use; enable it for the press
            QPushButton* button = control<QPushButton>(f, "Button4");
            button->setEnabled(true);
            button->click();
            button->setEnabled(false);
        };
        return {
            {0, nullptr, k, nullptr},
            {2, "8x", k, "'8x' は整数ではありません."},
            {2, "8", phi, nullptr},  // colour classification from the k draw's φ
            {25, "2.5", phi, "'2.5' は整数ではありません."},
            {25, "255",
             [i](TForm1* f) {
                 choose(control<TRadioGroup>(f, "RadioGroup2"), i % 3 == 1 ? 2 : (i % 3 == 2 ? 0 : 2));
             },
             nullptr},
            {4, "0", phi, nullptr},  // sector sawtooth
            {37, "0", phi, "不正な浮動小数点数演算命令."},
            {37, "75", [i](TForm1* f) { choose(control<TRadioGroup>(f, "RadioGroup1"), (i + 1) % 2); },
             nullptr},
            {5, "80", p, nullptr},
            {5, "0", p, "0 による浮動小数点数除算."},
            {1, "0", k, "0 による浮動小数点数除算."},
            {1, "10000", [](TForm1* f) { choose(control<TRadioGroup>(f, "RadioGroup1"), 0); }, nullptr},
        };
    }

private slots:
    void manyDrawsWithErrorsBetween() {
        Window w;
        const auto runRounds = [&](int from, int to) {
            for (int i = from; i < to; ++i) {
                for (const Step& step : round(i)) {
                    if (step.field) w->field(step.field)->setText(QString::fromUtf8(step.text));
                    const std::size_t before = w.errors.size();
                    step.act(w.form.get());
                    if (step.error) {
                        QCOMPARE(w.errors.size(), before + 1);
                        QCOMPARE(w.errors.back().text, QString::fromUtf8(step.error));
                    } else {
                        QCOMPARE(w.errors.size(), before);
                        QVERIFY(w->picture().surface()->is24Bit());
                        QCOMPARE(w->picture().progress(), 0);
                    }
                }
            }
        };
        runRounds(0, 3);  // warm up allocators and caches
        const long settled = residentKiB();
        runRounds(3, 33);
        const long grown = residentKiB() - settled;
        qInfo("resident memory after 30 more rounds: %+ld KiB", grown);
        QVERIFY2(grown < 4096, qPrintable(QStringLiteral("resident memory grew by %1 KiB").arg(grown)));

        // Still the same window: the default k draw, and a save of it.
        for (int n = 1; n <= kestrune::kFieldCount; ++n) {
            w->field(n)->setText(QString::fromUtf8(std::string(kestrune::defaultText(n))));
        }
        choose(w.group("RadioGroup1"), 1);
        QVERIFY(samePixels(w->picture(), *engineKDraw(1)));

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("after-all-that.bmp"));
        w.answers = {file};
        w.button("Button2")->click();
        QCOMPARE(w.errors.size(), std::size_t{33 * 5});  // five failing steps a round
        QFile saved(file);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const auto expected = kestrune::encodePicture(*w->picture().surface(), kestrune::PictureFormat::Bmp);
        QCOMPARE(saved.readAll(), QByteArray(reinterpret_cast<const char*>(expected.data()),
                                             static_cast<qsizetype>(expected.size())));
    }
};

QTEST_MAIN(EnduranceTest)
#include "endurance_test.moc"
