// Save and Save As through the window: the remembered name, the dialog, the
// file and its errors.
#include <sys/resource.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <csignal>

#include "picture/picture_format.h"
#include "window_fixture.h"

namespace {

QByteArray slurp(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray bmpOf(const kestrune::Picture& picture) {
    const auto bytes = kestrune::encodePicture(*picture.surface(), kestrune::PictureFormat::Bmp);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

quint32 le32(const QByteArray& b, int at) {
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16 |
           quint32(quint8(b[at + 3])) << 24;
}

// Lowers this process's file-size limit for a while: writes past it fail.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lower = saved_;
        lower.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

}  // namespace

class SaveTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QVERIFY(dir_.isValid());
        home_ = std::make_unique<QTemporaryDir>();
        qputenv("HOME", home_->path().toUtf8());
    }

    void dialogSettings() {
        Window w;
        QFileDialog& d = *w.control<QFileDialog>("SaveDialog1");
        QCOMPARE(d.acceptMode(), QFileDialog::AcceptSave);
        QCOMPARE(d.fileMode(), QFileDialog::AnyFile);
        QVERIFY(d.testOption(QFileDialog::DontConfirmOverwrite));
        QVERIFY(d.defaultSuffix().isEmpty());
        QVERIFY(d.isSizeGripEnabled());
    }

    void savedDefaultPictureIsTheRenderersBmp() {
        const QString expected = path("renderer.bmp");
        QCOMPARE(runRenderer({QStringLiteral("--out"), expected}), 0);

        Window w;
        w.button("Button1")->click();
        const QString saved = path("window.bmp");
        w.answers << saved;
        w.button("Button2")->click();
        QVERIFY(w.errors.empty());
        const QByteArray bytes = slurp(saved);
        QCOMPARE(bytes, slurp(expected));

        QCOMPARE(bytes.size(), 786486);
        QCOMPARE(bytes.left(2), QByteArray("BM"));
        const std::pair<int, quint32> fields[] = {{2, 786486}, {10, 54},     {14, 40}, {18, 512}, {22, 512},
                                                  {30, 0},     {34, 786432}, {38, 0},  {46, 0}};
        for (const auto& [at, value] : fields) QCOMPARE(le32(bytes, at), value);
        QCOMPARE(le32(bytes, 26), quint32(1 | 24 << 16));  // one plane, 24 bits per pixel

        // A real image reader takes it as a 24-bit (three 8-bit channels, no palette) 512 × 512 BMP.
        QProcess identify;
        identify.start(QStringLiteral("identify"),
                       {QStringLiteral("-format"), QStringLiteral("%m %wx%h %z %[channels] %r"), saved});
        QVERIFY2(identify.waitForFinished(30000), "ImageMagick's identify is needed (scripts/setup.sh)");
        const QString says = QString::fromUtf8(identify.readAllStandardOutput());
        QVERIFY2(says.startsWith(QStringLiteral("BMP3 512x512 8 srgb DirectClass")), qPrintable(says));
    }

    void saveWithoutANameAsksAndCancelChangesNothing() {
        Window w;
        w.button("Button1")->click();
        w.action("save1")->trigger();
        QCOMPARE(w.dialogs, 1);
        QVERIFY(w->rememberedFileName().isEmpty());
        QCOMPARE(w.shownFolder, QDir::homePath());  // no ~/Parvisk: the home folder

        QVERIFY(QDir::home().mkdir(QStringLiteral("Parvisk")));
        w.action("save1")->trigger();
        QCOMPARE(w.dialogs, 2);
        QCOMPARE(w.shownFolder, QDir::home().filePath(QStringLiteral("Parvisk")));
        QCOMPARE(w.shownName, w.shownFolder);  // no file name shown yet
        QVERIFY(w->rememberedFileName().isEmpty());
        QVERIFY(w.errors.empty());
    }

    void saveAsBeforeAnyDrawWritesNothingUntilADraw() {
        Window w;
        const QString p = path("later.bmp");
        w.answers << p;
        w.action("saveas1")->trigger();
        QCOMPARE(w->rememberedFileName(), p);
        QVERIFY(!QFile::exists(p));
        QVERIFY(w.errors.empty());

        w.button("Button1")->click();
        w.action("save1")->trigger();
        QCOMPARE(w.dialogs, 1);
        QCOMPARE(slurp(p), bmpOf(w->picture()));
    }

    void manualSaveAlwaysAsksAndSavingAgainReplaces() {
        Window w;
        w.button("Button1")->click();
        const QString first = path("first.bmp"), second = path("second.bmp");
        w.answers << first;
        w.button("Button2")->click();
        w.answers << second;
        w.button("Button2")->click();
        QCOMPARE(w.dialogs, 2);
        QCOMPARE(w.shownName, first);  // the last confirmed name shows again
        QCOMPARE(w->rememberedFileName(), second);

        w.button("Button2")->click();  // cancelled: the name stays
        QCOMPARE(w->rememberedFileName(), second);

        w.edit("Edit13")->setText(QStringLiteral("40"));
        w.button("Button1")->click();
        w.action("save1")->trigger();
        QCOMPARE(w.dialogs, 3);
        QCOMPARE(slurp(second), bmpOf(w->picture()));
        QVERIFY(slurp(first) != slurp(second));
        QVERIFY(w.errors.empty());
    }

    void enterOnTheFocusedSaveButton() {
        Window w;
        w->show();
        QApplication::setActiveWindow(w.form.get());
        QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
        w.button("Button2")->setFocus();
        QTest::keyClick(w.button("Button2"), Qt::Key_Return);
        QCOMPARE(w.dialogs, 1);
        QVERIFY(w->picture().empty());  // it pressed Button2, not Button1
    }

    void anyNameHoldsTheBmp_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("no extension") << QStringLiteral("figure");
        QTest::newRow(".png") << QStringLiteral("figure.png");
        QTest::newRow("Japanese") << QStringLiteral("図形.bmp");
    }
    void anyNameHoldsTheBmp() {
        QFETCH(QString, name);
        Window w;
        w.button("Button1")->click();
        w.answers << path(name);
        w.action("saveas1")->trigger();
        QVERIFY(w.errors.empty());
        QCOMPARE(slurp(path(name)), bmpOf(w->picture()));
        QCOMPARE(QDir(dir_.path()).entryList(QDir::Files), QStringList{name});
    }

    // The link stays a link; the file it names, here in another folder, gets the picture.
    void saveThroughALinkWritesTheFileItNames() {
        QVERIFY(QDir(dir_.path()).mkdir(QStringLiteral("figures")));
        const QString target = path("figures/target.bmp"), link = path("link.bmp");
        {
            QFile earlier(target);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier");
        }
        QVERIFY(QFile::link(QStringLiteral("figures/target.bmp"), link));
        Window w;
        w.button("Button1")->click();
        w.answers << link;
        w.button("Button2")->click();
        QVERIFY(w.errors.empty());
        QCOMPARE(QFileInfo(link).symLinkTarget(), target);
        QCOMPARE(slurp(target), bmpOf(w->picture()));
        QCOMPARE(QDir(path(QStringLiteral("figures"))).entryList(QDir::Files),
                 QStringList{QStringLiteral("target.bmp")});
    }

    void missingFolderIsACreationErrorAndSaveRetriesThePath() {
        Window w;
        w.button("Button1")->click();
        const QString p = path("missing/figure.bmp");
        w.answers << p;
        w.action("saveas1")->trigger();
        QCOMPARE(w.errors.size(), std::size_t{1});
        QCOMPARE(w.errors[0].caption, QStringLiteral("Lumarel"));
        QCOMPARE(w.errors[0].text, QStringLiteral("ファイル %1 を作成できません.").arg(p));
        QCOMPARE(w->rememberedFileName(), p);

        QVERIFY(QDir(dir_.path()).mkdir(QStringLiteral("missing")));
        w.action("save1")->trigger();
        QCOMPARE(w.dialogs, 1);
        QCOMPARE(w.errors.size(), std::size_t{1});
        QCOMPARE(slurp(p), bmpOf(w->picture()));
    }

    void shortWriteKeepsTheEarlierFile() {
        const QString p = path("kept.bmp");
        {
            QFile earlier(p);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier");
        }
        Window w;
        w.button("Button1")->click();
        w.answers << p;
        {
            const FileSizeLimit limit(100000);
            w.action("saveas1")->trigger();
        }
        QCOMPARE(w.errors.size(), std::size_t{1});
        QCOMPARE(w.errors[0].text, QStringLiteral("ストリームへの書き込みエラー."));
        QCOMPARE(slurp(p), QByteArray("earlier"));
        QCOMPARE(QDir(dir_.path()).entryList(QDir::Files), QStringList{QStringLiteral("kept.bmp")});

        w.action("save1")->trigger();  // the same path, now with room
        QCOMPARE(w.errors.size(), std::size_t{1});
        QCOMPARE(slurp(p), bmpOf(w->picture()));
    }

    void cleanup() {
        for (const QString& f :
             QDir(dir_.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile::remove(dir_.filePath(f));
            QDir(dir_.filePath(f)).removeRecursively();
        }
    }

private:
    QString path(const QString& name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
    std::unique_ptr<QTemporaryDir> home_;
};

QTEST_MAIN(SaveTest)
#include "save_test.moc"
