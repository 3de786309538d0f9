// A window whose error box and save dialog are recorded instead of shown.
#pragma once

#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>
#include <vector>

#include "app/DrawKestrune.h"
#include "panel/panel.h"
#include "render/k_draw.h"

struct ErrorBox {
    QString caption, text;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
};

struct Window {
    std::unique_ptr<TForm1> form = std::make_unique<TForm1>();
    std::vector<ErrorBox> errors;
    int dialogs = 0;
    QStringList answers;  // the save dialog's answers, in turn; an empty one, or none left, is Cancel
    QString shownName;    // the file name the dialog showed when last opened
    QString shownFolder;  // and its folder

    Window() {
        form->execErrorBox = [this](QMessageBox& box) {
            errors.push_back({box.windowTitle(), box.text(), box.icon(), box.standardButtons()});
        };
        form->execSaveDialog = [this](QFileDialog& dialog) -> std::optional<QString> {
            ++dialogs;
            const QStringList selected = dialog.selectedFiles();
            shownName = selected.isEmpty() ? QString() : selected.constFirst();
            shownFolder = dialog.directory().absolutePath();
            const QString answer = answers.isEmpty() ? QString() : answers.takeFirst();
            if (answer.isEmpty()) return std::nullopt;
            return answer;
        };
    }
    TForm1* operator->() const { return form.get(); }
};

// The engine's own k-based draw on a default panel, for comparison.
inline std::unique_ptr<kestrune::Picture> engineKDraw(int spiralType) {
    auto picture = std::make_unique<kestrune::Picture>();
    kestrune::MemoryPanel panel;
    kestrune::Drawing drawing{panel, *picture, kestrune::SpiralType{spiralType}};
    kestrune::kDraw(drawing);
    return picture;
}

inline bool samePixels(const kestrune::Picture& a, const kestrune::Picture& b) {
    if (!a.surface() || !b.surface()) return false;
    constexpr int n = kestrune::Surface::kSize * kestrune::Surface::kSize;
    return std::equal(a.surface()->bits(), a.surface()->bits() + n, b.surface()->bits());
}

// Runs the headless renderer; its exit status.
inline int runRenderer(const QStringList& arguments) {
    QProcess renderer;
    renderer.start(QStringLiteral(KESTRUNE_RENDER_BIN), arguments);
    if (!renderer.waitForFinished(60000)) return -1;
    return renderer.exitStatus() == QProcess::NormalExit ? renderer.exitCode() : -1;
}
