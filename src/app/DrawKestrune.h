// The program's one window: every control, the wiring of actions to the
// engine, and the error box.
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "panel/field_table.h"
#include "panel/panel.h"
#include "render/draws/drawing.h"
#include "render/draws/draws.h"

class QAction;
class QFileDialog;
class QLineEdit;
class QMenu;
class QMenuBar;
class QMessageBox;
class QProgressBar;
class QPushButton;
class TImage;
class TRadioGroup;

namespace kestrune::app {
inline constexpr const char* kApplicationTitle = "Lumarel";
inline constexpr const char* kCaption = "Kestrune";

// Names the application "Lumarel" for the task bar and the desktop entry.
// Deliberately not as the display name: Qt on Linux would append that to
// every window caption.
void setApplicationTitle();
}  // namespace kestrune::app

// The window is the parameter panel: the draws read and write its fields.
class TForm1 : public QMainWindow, public kestrune::PanelTexts {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The controls the handlers use; the window owns them all, with the
    // labels and the 37 fields. Every control carries its stored name as its
    // object name (the window is "Form1", the fields "Edit1" ... "Edit37",
    // the labels "Label1" ... "Label24"), by which tests and tools find it.
    QPushButton* kDrawButton = nullptr;       // Button1
    QPushButton* closeButton = nullptr;       // BitBtn1
    QPushButton* manualSaveButton = nullptr;  // Button2
    QPushButton* phiDrawButton = nullptr;     // Button3
    QPushButton* pDrawButton = nullptr;       // Button4
    TRadioGroup* spiralTypeGroup = nullptr;   // RadioGroup1
    TRadioGroup* regionMaskGroup = nullptr;   // RadioGroup2
    TImage* pictureView = nullptr;            // Image1
    QProgressBar* progressBar = nullptr;      // ProgressBar1
    QMenuBar* mainMenu = nullptr;             // MainMenu1
    QMenu* fileMenu = nullptr;                // file1
    QAction* saveAction = nullptr;            // save1
    QAction* saveAsAction = nullptr;          // saveas1
    QFileDialog* saveDialog = nullptr;        // SaveDialog1

    // The handlers, each under its stored name. Each may raise a
    // kestrune::Exception; the wiring shows it in the error box.
    void onKDraw();              // Button1Click
    void onClose();              // BitBtn1Click
    void onSave();               // save1Click
    void onSaveAs();             // saveas1Click
    void onSpiralTypeChanged();  // RadioGroup1Click
    void onManualSave();         // Button2Click
    void onPhiDraw();            // Button3Click
    void onPDraw();              // Button4Click
    void onRegionMaskChanged();  // RadioGroup2Click

    // The file given on the command line: the panel's fields and both
    // selections from the parameters a record, a parameter file or a PNG
    // carries (the record's panel before its draws), read as the
    // renderer's --params reads them. No draw runs; a file that cannot be
    // read shows in the error box and leaves the panel as it was.
    void openFile(const std::string& path);

    // The panel's texts are the fields' texts (n: 1 ... 37).
    std::string text(int n) const override;
    void setText(int n, const std::string& text) override;

    QLineEdit* field(int n) const;  // EditN, n: 1 ... 37
    const kestrune::Picture& picture() const { return picture_; }
    const QString& rememberedFileName() const { return fileName_; }

    // How the error box and the save dialog are run; tests replace them
    // instead of driving a modal dialog. The save dialog gives the chosen
    // full path, or nothing when cancelled.
    std::function<void(QMessageBox&)> execErrorBox;
    std::function<std::optional<QString>(QFileDialog&)> execSaveDialog;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void createControls();
    void createMenu();
    void createSaveDialog();
    static QString initialFolder();
    void placeWindow();
    void wire();

    using Handler = void (TForm1::*)();
    void guarded(Handler handler);
    void showError(const std::string& message);
    void draw(kestrune::EngineDraw kind);
    void showProgress(int position);

    std::array<QLineEdit*, kestrune::kFieldCount> fields_{};  // Edit1 ... Edit37
    kestrune::Picture picture_;
    QElapsedTimer progressShown_;
    QString fileName_;  // the remembered file name: empty until a Save As is confirmed
};
