// The main window on the offscreen platform: start state, wiring, Enter,
// the error box, and the picture it shows.
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcessEnvironment>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <functional>

#include "app/t_image.h"
#include "app/t_radio_group.h"
#include "panel/field_table.h"
#include "render/draws/phi_draw.h"
#include "window_fixture.h"

namespace {

struct Action {
    const char* name;
    std::function<void(Window&)> act;
    int spiralType;  // the k-based draw's expected spiral type; -1: no draw runs
};

void enterIn(QWidget* w, Qt::KeyboardModifiers modifiers = Qt::NoModifier, Qt::Key key = Qt::Key_Return) {
    w->setFocus();
    QTest::keyClick(w, key, modifiers);
}

const std::vector<Action>& actions() {
    static const std::vector<Action> all = {
        {"Button1 clicked", [](Window& w) { QTest::mouseClick(w.button("Button1"), Qt::LeftButton); }, 0},
        {"Enter in a field", [](Window& w) { enterIn(w.edit("Edit3")); }, 0},
        {"keypad Enter in a field",
         [](Window& w) { enterIn(w.edit("Edit13"), Qt::KeypadModifier, Qt::Key_Enter); }, 0},
        {"Enter on a radio item", [](Window& w) { enterIn(w.group("RadioGroup2")->item(1)); }, 0},
        {"Archemedes's chosen",
         [](Window& w) { QTest::mouseClick(w.group("RadioGroup1")->item(1), Qt::LeftButton); }, 1},
        {"Bernoulli's chosen again",
         [](Window& w) { QTest::mouseClick(w.group("RadioGroup1")->item(0), Qt::LeftButton); }, -1},
        {"外抜き chosen again",
         [](Window& w) { QTest::mouseClick(w.group("RadioGroup2")->item(1), Qt::LeftButton); }, -1},
        {"Shift+Enter in a field", [](Window& w) { enterIn(w.edit("Edit3"), Qt::ShiftModifier); }, -1},
        {"Ctrl+Enter in a field", [](Window& w) { enterIn(w.edit("Edit3"), Qt::ControlModifier); }, -1},
        {"Alt+Enter in a field", [](Window& w) { enterIn(w.edit("Edit3"), Qt::AltModifier); }, -1},
        {"Escape in a field", [](Window& w) { enterIn(w.edit("Edit3"), Qt::NoModifier, Qt::Key_Escape); },
         -1},
        {"Escape on Button1", [](Window& w) { enterIn(w.button("Button1"), Qt::NoModifier, Qt::Key_Escape); },
         -1},
        {"nothing (the window is only created)", [](Window&) {}, -1},
    };
    return all;
}

void showActive(TForm1* form) {
    form->show();
    QApplication::setActiveWindow(form);
    QVERIFY(QTest::qWaitForWindowActive(form));
}

}  // namespace

class WindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { kestrune::app::setApplicationTitle(); }

    void startState() {
        Window w;
        showActive(w.form.get());
        QCOMPARE(w->windowTitle(), QStringLiteral("Kestrune"));
        QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("Lumarel"));
        QCOMPARE(w->centralWidget()->size(), QSize(1005, 689));
        QCOMPARE(w->frameGeometry().topLeft(), QPoint(198, 209));
        QCOMPARE(w.control<QWidget>("Image1")->geometry(), QRect(96, 0, 512, 512));
        for (int n = 1; n <= kestrune::kFieldCount; ++n) {
            QCOMPARE(w->text(n), std::string(kestrune::defaultText(n)));
        }
        QVERIFY(!w.button("Button4")->isEnabled());
        QCOMPARE(w.group("RadioGroup1")->itemIndex(), 0);
        QCOMPARE(w.group("RadioGroup1")->item(0)->text(), QStringLiteral("Bernoulli's"));
        QCOMPARE(w.group("RadioGroup2")->itemIndex(), 1);
        QCOMPARE(w.group("RadioGroup2")->item(1)->text(), QStringLiteral("外抜き"));
        QCOMPARE(w.control<QProgressBar>("ProgressBar1")->value(), 0);
        QCOMPARE(w.control<QProgressBar>("ProgressBar1")->maximum(), 500);
        QCOMPARE(w.button("BitBtn1")->text(), QStringLiteral("close(&C)"));
        QVERIFY(!w.button("BitBtn1")->icon().isNull());

        // No picture yet: the window's background shows through Image1.
        QVERIFY(w->picture().empty());
        const QImage shown = w.control<QWidget>("Image1")->grab().toImage();
        const QColor background = w->centralWidget()->palette().color(QPalette::Window);
        QCOMPARE(shown.pixelColor(0, 0), background);
        QCOMPARE(shown.pixelColor(300, 400), background);
    }

    // Tests and tools find each control by its stored name: each name is one
    // control's, and the one the code means.
    void controlsCarryTheirStoredNames() {
        Window w;
        QCOMPARE(w->objectName(), QStringLiteral("Form1"));
        const std::pair<QObject*, const char*> named[] = {
            {w->kDrawButton, "Button1"},
            {w->closeButton, "BitBtn1"},
            {w->manualSaveButton, "Button2"},
            {w->phiDrawButton, "Button3"},
            {w->pDrawButton, "Button4"},
            {w->spiralTypeGroup, "RadioGroup1"},
            {w->regionMaskGroup, "RadioGroup2"},
            {w->pictureView, "Image1"},
            {w->progressBar, "ProgressBar1"},
            {w->mainMenu, "MainMenu1"},
            {w->fileMenu, "file1"},
            {w->saveAction, "save1"},
            {w->saveAsAction, "saveas1"},
            {w->saveDialog, "SaveDialog1"},
        };
        for (const auto& [object, name] : named) {
            QCOMPARE(w->findChildren<QObject*>(QString::fromLatin1(name)), QList<QObject*>{object});
        }
        for (int n = 1; n <= kestrune::kFieldCount; ++n) {
            QCOMPARE(w->findChildren<QLineEdit*>(QStringLiteral("Edit%1").arg(n)),
                     QList<QLineEdit*>{w->field(n)});
        }
        for (int n = 1; n <= 24; ++n)
            QCOMPARE(w->findChildren<QLabel*>(QStringLiteral("Label%1").arg(n)).size(), 1);
    }

    void fontsDrawEveryText() {
        Window w;
        const auto covers = [](QWidget* widget, const QString& text) {
            const QFontMetrics metrics(widget->font());
            for (const QChar c : text) {
                if (!metrics.inFont(c)) return false;
            }
            return true;
        };
        // The stand-in families must be installed and hold the characters shown.
        QCOMPARE(QFontInfo(w.edit("Edit1")->font()).family(), QStringLiteral("DejaVu Sans"));
        QVERIFY(QFontInfo(w.edit("Edit1")->font()).bold());
        QVERIFY(covers(w.edit("Edit1"), QStringLiteral("-0123456789$xABCDEFabcdef")));
        QVERIFY(covers(w.label("Label7"), w.label("Label7")->text()));
        QCOMPARE(w.label("Label1")->text(), QStringLiteral("φ"));
        QVERIFY(covers(w.label("Label1"), w.label("Label1")->text()));
        QCOMPARE(QFontInfo(w.label("Label16")->font()).family(), QStringLiteral("IPAPGothic"));
        QVERIFY(covers(w.label("Label16"), w.label("Label16")->text()));
        QVERIFY(covers(w.label("Label17"), w.label("Label17")->text()));
    }

    void tabOrder() {
        Window w;
        showActive(w.form.get());
        std::vector<QWidget*> expected = {w.button("Button1"),
                                          w.button("BitBtn1"),
                                          w.edit("Edit2"),
                                          w.button("Button2"),
                                          w.edit("Edit1"),
                                          w.edit("Edit3"),
                                          w.group("RadioGroup1")->item(0),
                                          w.edit("Edit4"),
                                          w.edit("Edit5"),
                                          w.button("Button3")};
        for (int n = 6; n <= 30; ++n) expected.push_back(w->field(n));  // Button4 and the bar are skipped
        expected.push_back(w.group("RadioGroup2")->item(1));
        for (int n = 31; n <= 37; ++n) expected.push_back(w->field(n));
        expected.push_back(w.button("Button1"));

        w.button("Button1")->setFocus();
        std::vector<QWidget*> visited = {QApplication::focusWidget()};
        for (std::size_t i = 1; i < expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited.push_back(QApplication::focusWidget());
        }
        for (std::size_t i = 0; i < expected.size(); ++i) {
            QVERIFY2(visited[i] == expected[i],
                     qPrintable(QStringLiteral("stop %1: %2")
                                    .arg(i)
                                    .arg(visited[i] ? visited[i]->metaObject()->className() : "none")));
        }
    }

    void actionsAndTheDrawTheyRun_data() {
        QTest::addColumn<int>("action");
        for (int i = 0; i < static_cast<int>(actions().size()); ++i)
            QTest::newRow(actions()[static_cast<std::size_t>(i)].name) << i;
    }
    void actionsAndTheDrawTheyRun() {
        QFETCH(int, action);
        const Action& a = actions()[static_cast<std::size_t>(action)];
        Window w;
        showActive(w.form.get());
        for (int n : {4, 9, 5, 10}) w->setText(n, "x");

        a.act(w);

        QVERIFY(w.errors.empty());
        if (a.spiralType < 0) {
            QVERIFY(w->picture().empty());
            QCOMPARE(w->text(4), std::string("x"));
            return;
        }
        QCOMPARE(w.group("RadioGroup1")->itemIndex(), a.spiralType);
        QCOMPARE(w->text(4), std::string("7"));
        QCOMPARE(w->text(9), std::string("34"));
        QCOMPARE(w->text(5), std::string("0"));
        QCOMPARE(w->text(10), std::string("53"));
        QVERIFY(samePixels(w->picture(), *engineKDraw(a.spiralType)));
    }

    // The phi-based draw's wiring: the window's panel and picture end as the
    // engine's do on a default panel with the same region mask.
    void phiDrawFromItsButtonAndTheRegionMask_data() {
        QTest::addColumn<int>("mask");
        QTest::addColumn<bool>("byButton");
        QTest::newRow("Button3") << 1 << true;
        QTest::newRow("中抜き chosen") << 0 << false;
        QTest::newRow("annulus chosen") << 2 << false;
    }
    void phiDrawFromItsButtonAndTheRegionMask() {
        QFETCH(int, mask);
        QFETCH(bool, byButton);
        Window w;
        showActive(w.form.get());
        if (byButton) {
            enterIn(w.button("Button3"));
        } else {
            QTest::mouseClick(w.group("RadioGroup2")->item(mask), Qt::LeftButton);
        }
        QVERIFY(w.errors.empty());

        kestrune::MemoryPanel panel;
        kestrune::Picture picture;
        kestrune::Drawing drawing{panel, picture, kestrune::SpiralType::Bernoulli,
                                  kestrune::RegionMask{mask}};
        kestrune::phiDraw(drawing);
        for (int n = 1; n <= kestrune::kFieldCount; ++n) QCOMPARE(w->text(n), panel.text(n));
        QVERIFY(samePixels(w->picture(), picture));
    }

    void enterPressesTheFocusedButton() {
        Window w;
        showActive(w.form.get());
        QSignalSpy button1(w.button("Button1"), &QPushButton::clicked);
        QSignalSpy button3(w.button("Button3"), &QPushButton::clicked);
        enterIn(w.button("Button3"));
        QCOMPARE(button3.count(), 1);
        QCOMPARE(button1.count(), 0);

        enterIn(w.button("BitBtn1"));
        QVERIFY(!w->isVisible());
    }

    void closeButtonAndItsAccessKey() {
        Window a;
        showActive(a.form.get());
        QTest::mouseClick(a.button("BitBtn1"), Qt::LeftButton);
        QVERIFY(!a->isVisible());

        Window b;
        showActive(b.form.get());
        QTest::keyClick(b.edit("Edit5"), Qt::Key_C, Qt::AltModifier);
        QTRY_VERIFY(!b->isVisible());  // an access key presses its button visibly, after a moment
        QVERIFY(b.errors.empty());
    }

    void progressFollowsTheColumns() {
        Window w;
        showActive(w.form.get());
        QSignalSpy moves(w.control<QProgressBar>("ProgressBar1"), &QProgressBar::valueChanged);
        w.button("Button1")->click();
        QCOMPARE(moves.count(), 2 * 501);  // 1 … 500 and back to 0, in each pass
        QCOMPARE(moves.at(0).at(0).toInt(), 1);
        QCOMPARE(moves.at(499).at(0).toInt(), 500);
        QCOMPARE(moves.at(500).at(0).toInt(), 0);
        QCOMPARE(w.control<QProgressBar>("ProgressBar1")->value(), 0);
    }

    void errorsShowInTheBoxAndTheWindowCarriesOn() {
        Window w;
        showActive(w.form.get());
        w.edit("Edit3")->setText(QStringLiteral("abc"));
        w.button("Button1")->click();
        QCOMPARE(w.errors.size(), std::size_t{1});
        QCOMPARE(w.errors[0].caption, QStringLiteral("Lumarel"));
        QCOMPARE(w.errors[0].icon, QMessageBox::Critical);
        QCOMPARE(w.errors[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(w.errors[0].text, QStringLiteral("'abc' は整数ではありません."));
        QCOMPARE(w->text(4), std::string("0"));  // it stopped before writing

        // Nothing is rolled back: the texts written before the bad field stay.
        w.edit("Edit3")->setText(QStringLiteral("1000"));
        w.edit("Edit13")->setText(QStringLiteral(" 1x"));
        enterIn(w.edit("Edit13"));
        QCOMPARE(w.errors.size(), std::size_t{2});
        QCOMPARE(w.errors[1].text, QStringLiteral("' 1x' は整数ではありません."));
        QCOMPARE(w->text(4), std::string("7"));
        QCOMPARE(w->text(10), std::string("53"));
        QCOMPARE(w.edit("Edit13")->text(), QStringLiteral(" 1x"));

        // An arithmetic fault, from a change of the spiral type.
        w.edit("Edit13")->setText(QStringLiteral("230"));
        w.edit("Edit1")->setText(QStringLiteral("0"));
        QTest::mouseClick(w.group("RadioGroup1")->item(1), Qt::LeftButton);
        QCOMPARE(w.errors.size(), std::size_t{3});
        QCOMPARE(w.errors[2].text, QStringLiteral("0 による浮動小数点数除算."));

        // The window works as before.
        w.edit("Edit1")->setText(QStringLiteral("10000"));
        QTest::mouseClick(w.group("RadioGroup1")->item(0), Qt::LeftButton);
        QCOMPARE(w.errors.size(), std::size_t{3});
        QVERIFY(samePixels(w->picture(), *engineKDraw(0)));
    }

    // What Image1 shows, against the renderer's file: gray levels from the
    // k-based draw, and a phi-based draw on a background of three different
    // components, which shows red, green and blue kept apart.
    void picturesEqualTheHeadlessRenderers_data() {
        QTest::addColumn<QString>("draw");
        QTest::newRow("k") << QStringLiteral("k");
        QTest::newRow("phi") << QStringLiteral("phi");
    }
    void picturesEqualTheHeadlessRenderers() {
        QFETCH(QString, draw);
        QTemporaryDir dir;
        const QString bmp = dir.filePath(QStringLiteral("figure.bmp"));
        const bool k = draw == QStringLiteral("k");
        const QStringList background = {QStringLiteral("200"), QStringLiteral("100"), QStringLiteral("50")};
        QStringList arguments = {QStringLiteral("--draw"), draw, QStringLiteral("--out"), bmp};
        for (int i = 0; i < 3 && !k; ++i)
            arguments << QStringLiteral("--set")
                      << QStringLiteral("Edit%1=%2").arg(14 + i).arg(background[i]);
        QCOMPARE(runRenderer(arguments), 0);
        const QImage expected = QImage(bmp).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(expected.size(), QSize(512, 512));

        Window w;
        showActive(w.form.get());
        for (int i = 0; i < 3 && !k; ++i) w->field(14 + i)->setText(background[i]);
        (k ? w.button("Button1") : w.button("Button3"))->click();
        const QImage shown =
            w.control<QWidget>("Image1")->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown, expected);
        if (!k) QCOMPARE(shown.pixelColor(0, 0), QColor(200, 100, 50));
    }

    // kestrune FILE: a record, or a PNG that carries one, fills the panel and
    // both selections with the record's panel before its draws; nothing is
    // drawn. A file that cannot be read shows in the error box and changes
    // nothing.
    void aFileFillsThePanelAndSelectionsWithoutDrawing_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("record") << QStringLiteral("r.txt");
        QTest::newRow("PNG") << QStringLiteral("f.png");
    }
    void aFileFillsThePanelAndSelectionsWithoutDrawing() {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString record = dir.filePath(QStringLiteral("r.txt"));
        const QString png = dir.filePath(QStringLiteral("f.png"));
        QCOMPARE(runRenderer({QStringLiteral("--set"), QStringLiteral("k1=500"), QStringLiteral("--set"),
                              QStringLiteral("Edit37= 7x"), QStringLiteral("--type"), QStringLiteral("1"),
                              QStringLiteral("--mask"), QStringLiteral("2"), QStringLiteral("--draw"),
                              QStringLiteral("phi"), QStringLiteral("--keep-partial"),
                              QStringLiteral("--out"), png, QStringLiteral("--record"), record}),
                 1);  // the phi draw stops on Edit37; the record keeps the panel it started from
        Window w;
        showActive(w.form.get());
        w->openFile(dir.filePath(name).toStdString());
        QVERIFY(w.errors.empty());
        for (int n = 1; n <= kestrune::kFieldCount; ++n) {
            const std::string expected = n == kestrune::field::k1  ? "500"
                                         : n == kestrune::field::w ? " 7x"
                                                                   : std::string(kestrune::defaultText(n));
            QCOMPARE(w->text(n), expected);
        }
        QCOMPARE(w.group("RadioGroup1")->itemIndex(), 1);
        QCOMPARE(w.group("RadioGroup2")->itemIndex(), 2);
        QVERIFY(w->picture().empty());  // neither selection's change ran a draw
        QCOMPARE(w.control<QProgressBar>("ProgressBar1")->value(), 0);
        // The user's draw then runs from what the file gave.
        w.button("Button1")->click();
        QCOMPARE(w->text(kestrune::field::phi1), std::string("14"));  // ArcTan(1 / (8 × 0.5))
        QVERIFY(!w->picture().empty());
    }

    void aFileThatCannotBeReadShowsInTheErrorBox_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("says");
        QTest::newRow("BMP") << QStringLiteral("f.bmp") << QStringLiteral(": a BMP carries no parameters");
        QTest::newRow("missing") << QStringLiteral("none.txt")
                                 << QStringLiteral(": cannot be read: No such file or directory");
        QTest::newRow("bad line") << QStringLiteral("bad.txt")
                                  << QStringLiteral(":1: no field Edit38 (fields are Edit1 to Edit37)");
        // A file named as a PNG is one or is refused, never read as a parameter file.
        QTest::newRow("empty PNG") << QStringLiteral("empty.png") << QStringLiteral(": not a PNG.");
        QTest::newRow("text PNG") << QStringLiteral("text.PNG") << QStringLiteral(": not a PNG.");
    }
    void aFileThatCannotBeReadShowsInTheErrorBox() {
        QFETCH(QString, name);
        QFETCH(QString, says);
        QTemporaryDir dir;
        QCOMPARE(runRenderer({QStringLiteral("--out"), dir.filePath(QStringLiteral("f.bmp"))}), 0);
        QFile bad(dir.filePath(QStringLiteral("bad.txt")));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("Edit38=1\nEdit3=5\n");
        bad.close();
        QFile empty(dir.filePath(QStringLiteral("empty.png")));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        QFile text(dir.filePath(QStringLiteral("text.PNG")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("Edit3=5\n");
        text.close();
        Window w;
        showActive(w.form.get());
        const QString path = dir.filePath(name);
        w->openFile(path.toStdString());
        QCOMPARE(w.errors.size(), std::size_t{1});
        QCOMPARE(w.errors[0].caption, QStringLiteral("Lumarel"));
        QCOMPARE(w.errors[0].icon, QMessageBox::Critical);
        QVERIFY2(w.errors[0].text.startsWith(path + says), qPrintable(w.errors[0].text));
        for (int n = 1; n <= kestrune::kFieldCount; ++n)
            QCOMPARE(w->text(n), std::string(kestrune::defaultText(n)));
        QCOMPARE(w.group("RadioGroup1")->itemIndex(), 0);
        QCOMPARE(w.group("RadioGroup2")->itemIndex(), 1);
        QVERIFY(w->isVisible());
    }

    // Two files, or an option neither Qt nor the window knows, is a usage
    // error before any window.
    void moreThanAFileIsAUsageError() {
        for (const QStringList& arguments : {QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")},
                                             QStringList{QStringLiteral("--prams")}}) {
            QProcess app;
            app.start(QStringLiteral(KESTRUNE_APP_BIN), arguments);
            QVERIFY(app.waitForFinished(30000));
            QCOMPARE(app.exitCode(), 2);
            QVERIFY(
                QString::fromUtf8(app.readAllStandardError()).contains(QStringLiteral("usage: kestrune")));
        }
    }

    void withoutADisplayItSaysSo_data() {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("wayland");
        QTest::addColumn<QString>("says");
        QTest::newRow("DISPLAY unset") << QString() << QString() << QStringLiteral("DISPLAY is not set");
        QTest::newRow("no such display")
            << QStringLiteral(":4242") << QString() << QStringLiteral(":4242 cannot be reached");
        // A Wayland variable with no compositor behind it is no display either.
        QTest::newRow("Wayland unusable, DISPLAY unset")
            << QString() << QStringLiteral("wayland-4242") << QStringLiteral("DISPLAY is not set");
        QTest::newRow("Wayland unusable, no such display")
            << QStringLiteral(":4242") << QStringLiteral("wayland-4242")
            << QStringLiteral(":4242 cannot be reached");
    }
    void withoutADisplayItSaysSo() {
        QFETCH(QString, display);
        QFETCH(QString, wayland);
        QFETCH(QString, says);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        if (!display.isEmpty()) env.insert(QStringLiteral("DISPLAY"), display);
        if (!wayland.isEmpty()) env.insert(QStringLiteral("WAYLAND_DISPLAY"), wayland);
        QProcess app;
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(KESTRUNE_APP_BIN), {});
        QVERIFY(app.waitForFinished(30000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 1);
        const QString err = QString::fromUtf8(app.readAllStandardError());
        // The advice names this very program, as the run command built it.
        QVERIFY2(err.contains(says) && err.contains(QStringLiteral("xvfb-run -a " KESTRUNE_APP_BIN "\n")) &&
                     err.contains(QStringLiteral("use " KESTRUNE_RENDER_BIN ".")),
                 qPrintable(err));
    }

    // --help and --version answer without a window, so without a display too.
    void helpAndVersionNeedNoDisplay_data() {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("starts");
        QTest::newRow("--version") << QStringLiteral("--version")
                                   << QStringLiteral("kestrune " KESTRUNE_VERSION "\n");
        QTest::newRow("--help") << QStringLiteral("--help") << QStringLiteral("usage: kestrune ");
        QTest::newRow("-h") << QStringLiteral("-h") << QStringLiteral("usage: kestrune ");
    }
    void helpAndVersionNeedNoDisplay() {
        QFETCH(QString, argument);
        QFETCH(QString, starts);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        QProcess app;
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(KESTRUNE_APP_BIN), {argument});
        QVERIFY(app.waitForFinished(30000));
        QCOMPARE(app.exitCode(), 0);
        QVERIFY(QString::fromUtf8(app.readAllStandardOutput()).startsWith(starts));
        QCOMPARE(app.readAllStandardError(), QByteArray());
    }
};

QTEST_MAIN(WindowTest)
#include "window_test.moc"
