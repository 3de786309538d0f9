// A window whose error box and save dialog are recorded instead of shown.
#pragma once

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>
#include <vector>

#include "app/DrawKestrune.h"
#include "app/t_radio_group.h"
#include "panel/panel.h"
#include "render/draws/k_draw.h"

// A control of the window by its object name, its stored name ("Button1",
// "Edit3", "save1" ...), as tools find it; a missing one ends the test.
template <class T>
T* control(const QObject* window, const char* name) {
    T* found = window->findChild<T*>(QString::fromLatin1(name));
    if (!found) qFatal("the window has no %s named %s", T::staticMetaObject.className(), name);
    return found;
}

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

    template <class T>
    T* control(const char* name) const {
        return ::control<T>(form.get(), name);
    }
    QPushButton* button(const char* name) const { return control<QPushButton>(name); }
    QLineEdit* edit(const char* name) const { return control<QLineEdit>(name); }
    QLabel* label(const char* name) const { return control<QLabel>(name); }
    TRadioGroup* group(const char* name) const { return control<TRadioGroup>(name); }
    QAction* action(const char* name) const { return control<QAction>(name); }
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
