#include "app/DrawKestrune.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <exception>
#include <vector>

#include "app/t_image.h"
#include "app/t_radio_group.h"
#include "panel/errors.h"
#include "picture/picture_file.h"
#include "record/params.h"

namespace {

constexpr qint64 kFrameMs = 16;

// While a draw runs the window handles no events, so nothing of it repaints
// but the progress bar, which the draw moves itself. Every other control
// holds its repaints until the draw has returned, also when it fails.
class HeldRepaints {
public:
    HeldRepaints(const QWidget& area, const QWidget* moving) {
        for (QWidget* w : area.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (w == moving || !w->updatesEnabled()) continue;
            w->setUpdatesEnabled(false);
            held_.push_back(w);
        }
    }
    ~HeldRepaints() {
        for (QWidget* w : held_) w->setUpdatesEnabled(true);  // schedules their repaint
    }
    HeldRepaints(const HeldRepaints&) = delete;
    HeldRepaints& operator=(const HeldRepaints&) = delete;

private:
    std::vector<QWidget*> held_;
};

}  // namespace

void kestrune::app::setApplicationTitle() {
    QCoreApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.kestrune"));
}

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromLatin1(kestrune::app::kCaption));
    createControls();
    createMenu();
    createSaveDialog();
    wire();

    execErrorBox = [](QMessageBox& box) { box.exec(); };
    execSaveDialog = [](QFileDialog& dialog) -> std::optional<QString> {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        return dialog.selectedFiles().constFirst();
    };

    picture_.onProgress([this](int position) { showProgress(position); });
    progressShown_.start();

    placeWindow();
}

TForm1::~TForm1() = default;

// One file, named as typed (no filter, no extension added), replaced
// without a question when it exists.
void TForm1::createSaveDialog() {
    saveDialog = new QFileDialog(this);
    saveDialog->setObjectName(QStringLiteral("SaveDialog1"));
    saveDialog->setAcceptMode(QFileDialog::AcceptSave);
    saveDialog->setFileMode(QFileDialog::AnyFile);
    saveDialog->setOption(QFileDialog::DontConfirmOverwrite);
    saveDialog->setSizeGripEnabled(true);
}

// The dialog opens in "d:\Parvisk". Linux has no drive letters: the folder
// of that name in the home folder stands for it, or the home folder itself
// when there is none.
QString TForm1::initialFolder() {
    const QDir home = QDir::home();
    return home.exists(QStringLiteral("Parvisk")) ? home.filePath(QStringLiteral("Parvisk")) : home.path();
}

void TForm1::wire() {
    const auto on = [this](auto* sender, auto signal, Handler handler) {
        connect(sender, signal, this, [this, handler] { guarded(handler); });
    };
    on(kDrawButton, &QPushButton::clicked, &TForm1::onKDraw);
    on(closeButton, &QPushButton::clicked, &TForm1::onClose);
    on(manualSaveButton, &QPushButton::clicked, &TForm1::onManualSave);
    on(phiDrawButton, &QPushButton::clicked, &TForm1::onPhiDraw);
    on(pDrawButton, &QPushButton::clicked, &TForm1::onPDraw);
    on(spiralTypeGroup, &TRadioGroup::changed, &TForm1::onSpiralTypeChanged);
    on(regionMaskGroup, &TRadioGroup::changed, &TForm1::onRegionMaskChanged);
    on(saveAction, &QAction::triggered, &TForm1::onSave);
    on(saveAsAction, &QAction::triggered, &TForm1::onSaveAs);
}

// An error ends the handler where it stands and shows in the error box;
// nothing may escape into Qt's event dispatch.
void TForm1::guarded(Handler handler) {
    try {
        (this->*handler)();
    } catch (const kestrune::Exception& e) {
        showError(e.message());
    } catch (const std::exception& e) {
        showError(e.what());
    }
}

void TForm1::openFile(const std::string& path) {
    kestrune::Params params;
    try {
        params = kestrune::readParamsFile(path);
    } catch (const std::exception& e) {
        showError(e.what());
        return;
    }
    int spiralType = spiralTypeGroup->itemIndex();
    int regionMask = regionMaskGroup->itemIndex();
    params.applyTo(*this, spiralType, regionMask);
    spiralTypeGroup->setItemIndex(spiralType);
    regionMaskGroup->setItemIndex(regionMask);
}

void TForm1::showError(const std::string& message) {
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
    QMessageBox box(QMessageBox::Critical, QString::fromLatin1(kestrune::app::kApplicationTitle),
                    QString::fromStdString(kestrune::errorBoxText(message)), QMessageBox::Ok, this);
    execErrorBox(box);
}

// Enter without Shift, Ctrl or Alt presses the focused button, else the k-based draw's;
// line edits and radio items pass Enter on to the window.
void TForm1::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
        auto* focused = qobject_cast<QPushButton*>(focusWidget());
        (focused && focused->isEnabled() ? focused : kDrawButton)->click();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

// The draw sets the bar after every column, and the bar alone is redrawn at
// once, without running the event loop. A redraw costs as much as computing
// several columns, so between the ends of a pass it is redrawn at most once
// a display frame; no motion is lost to the eye.
void TForm1::showProgress(int position) {
    const int value = std::min(position, progressBar->maximum());
    if (value == progressBar->value()) return;
    progressBar->setValue(value);
    if (value == 0 || value == progressBar->maximum() || progressShown_.hasExpired(kFrameMs)) {
        progressBar->repaint();
        progressShown_.restart();
    }
}

void TForm1::draw(kestrune::EngineDraw kind) {
    const HeldRepaints held(*centralWidget(), progressBar);
    kestrune::Drawing drawing{*this, picture_, kestrune::SpiralType{spiralTypeGroup->itemIndex()},
                              kestrune::RegionMask{regionMaskGroup->itemIndex()}};
    kestrune::drawKind(kind).run(drawing);
}

std::string TForm1::text(int n) const { return field(n)->text().toStdString(); }

void TForm1::setText(int n, const std::string& text) { field(n)->setText(QString::fromStdString(text)); }

void TForm1::onKDraw() { draw(kestrune::EngineDraw::k); }

void TForm1::onClose() { close(); }

void TForm1::onSave() {
    if (fileName_.isEmpty()) {
        onSaveAs();
        return;
    }
    kestrune::writePicture(picture_, QFile::encodeName(fileName_).toStdString());
}

// A confirmed name is remembered even when the save then fails, so the next
// Save tries it again.
void TForm1::onSaveAs() {
    if (fileName_.isEmpty()) {
        saveDialog->setDirectory(initialFolder());
        saveDialog->selectFile(QString());
    } else {
        saveDialog->selectFile(fileName_);
    }
    const std::optional<QString> chosen = execSaveDialog(*saveDialog);
    if (!chosen) return;
    fileName_ = *chosen;
    onSave();
}

void TForm1::onSpiralTypeChanged() { onKDraw(); }

void TForm1::onManualSave() { onSaveAs(); }

void TForm1::onPhiDraw() { draw(kestrune::EngineDraw::phi); }

void TForm1::onPDraw() { draw(kestrune::EngineDraw::p); }

void TForm1::onRegionMaskChanged() { onPhiDraw(); }
