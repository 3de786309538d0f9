// The window's stored layout: every control at its place, as data.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <algorithm>
#include <array>
#include <cstddef>
#include <stdexcept>
#include <utility>
#include <vector>

#include "app/DrawKestrune.h"
#include "app/fonts.h"
#include "app/t_image.h"
#include "app/t_radio_group.h"
#include "panel/field_table.h"

namespace {

using kestrune::app::Face;

constexpr QPoint kPosition{198, 209};  // the outer top-left corner
constexpr int kClientWidth = 1005;     // below the menu bar
constexpr int kClientHeight = 689;
constexpr int kFontSize = 16;
constexpr int kFieldHeight = 28;

// Each control under its stored name, its object name (DrawKestrune.h).
struct ButtonSpec {
    QPushButton* TForm1::*member;
    const char* name;
    int left, top, width, height, tab;
    const char* caption;
};

constexpr ButtonSpec kButtons[] = {
    {&TForm1::kDrawButton, "Button1", 628, 172, 109, 33, 0, "k-based draw"},
    {&TForm1::closeButton, "BitBtn1", 0, 444, 89, 45, 1, "close(&C)"},
    {&TForm1::manualSaveButton, "Button2", 1, 224, 88, 33, 3, "manual save"},
    {&TForm1::phiDrawButton, "Button3", 628, 264, 109, 33, 9, "phi-based draw"},
    {&TForm1::pDrawButton, "Button4", 628, 380, 109, 33, 10, "p-based draw"},
};

struct RadioGroupSpec {
    TRadioGroup* TForm1::*member;
    const char* name;
    int left, top, width, height, tab;
    const char* caption;
    std::vector<const char*> items;
    int itemIndex;
};

// clang-format off
const RadioGroupSpec kRadioGroups[] = {
    {&TForm1::spiralTypeGroup, "RadioGroup1", 624, 436, 137, 65, 6,
     "type", {"Bernoulli's", "Archemedes's"}, 0},
    {&TForm1::regionMaskGroup, "RadioGroup2", 776, 408, 89, 89, 37,
     "", {"中抜き", "外抜き", "annulus"}, 1},
};
// clang-format on

// Edit1 ... Edit37 in that order; all 28 pixels high.
struct FieldSpec {
    const char* name;
    int left, top, width, tab;
};

constexpr FieldSpec kFields[kestrune::kFieldCount] = {
    {"Edit1", 624, 96, 57, 4},    {"Edit2", 636, 28, 41, 2},    {"Edit3", 624, 136, 57, 5},
    {"Edit4", 636, 228, 57, 7},   {"Edit5", 636, 344, 57, 8},   {"Edit6", 692, 28, 45, 11},
    {"Edit7", 684, 96, 57, 12},   {"Edit8", 684, 136, 57, 13},  {"Edit9", 696, 228, 57, 14},
    {"Edit10", 696, 344, 57, 15}, {"Edit11", 872, 484, 45, 16}, {"Edit12", 920, 484, 45, 17},
    {"Edit13", 840, 112, 45, 18}, {"Edit14", 808, 32, 45, 19},  {"Edit15", 856, 32, 45, 20},
    {"Edit16", 904, 32, 45, 21},  {"Edit17", 36, 368, 45, 23},  {"Edit18", 40, 148, 45, 24},
    {"Edit19", 804, 212, 41, 25}, {"Edit20", 844, 212, 41, 26}, {"Edit21", 884, 212, 41, 27},
    {"Edit22", 804, 252, 41, 28}, {"Edit23", 844, 252, 41, 29}, {"Edit24", 884, 252, 41, 30},
    {"Edit25", 804, 316, 41, 31}, {"Edit26", 844, 316, 41, 32}, {"Edit27", 884, 316, 41, 33},
    {"Edit28", 804, 356, 41, 34}, {"Edit29", 844, 356, 41, 35}, {"Edit30", 884, 356, 41, 36},
    {"Edit31", 412, 556, 53, 38}, {"Edit32", 468, 556, 53, 39}, {"Edit33", 412, 588, 53, 40},
    {"Edit34", 468, 588, 53, 41}, {"Edit35", 412, 620, 53, 42}, {"Edit36", 468, 620, 53, 43},
    {"Edit37", 636, 596, 53, 44},
};

// Labels are sized to their text.
struct LabelSpec {
    const char* name;
    int left, top;
    const char* caption;
    Face face;
    int pixelSize;
    bool bold;
};

constexpr LabelSpec kLabels[] = {
    {"Label7", 632, 4, "number of gratings", Face::Impact, kFontSize, false},
    {"Label2", 612, 100, "a", Face::Impact, kFontSize, false},
    {"Label8", 744, 100, "/1000", Face::Impact, kFontSize, false},
    {"Label3", 612, 140, "k", Face::Impact, kFontSize, false},
    {"Label6", 744, 140, "/1000", Face::Impact, kFontSize, false},
    {"Label14", 640, 208, "0 is OK", Face::Impact, kFontSize, false},
    {"Label15", 700, 208, "90 is OK", Face::Impact, kFontSize, false},
    {"Label1", 620, 224, "φ", Face::Symbol, 21, true},
    {"Label4", 756, 232, "deg", Face::Impact, kFontSize, false},
    {"Label5", 620, 348, "p", Face::Impact, kFontSize, false},
    {"Label9", 760, 348, "%", Face::Impact, kFontSize, false},
    {"Label10", 892, 460, "annulus", Face::Impact, kFontSize, false},
    {"Label16", 844, 88, "半径", Face::PGothic, kFontSize, false},
    {"Label17", 852, 8, "背景色", Face::PGothic, kFontSize, false},
    {"Label11", 20, 56, "lightness", Face::Impact, kFontSize, false},
    {"Label13", 0, 152, "gap's", Face::Impact, kFontSize, false},
    {"Label12", 4, 372, "gap", Face::Impact, kFontSize, false},
    {"Label21", 412, 532, "region 1", Face::Impact, kFontSize, false},
    {"Label22", 476, 532, "region 2", Face::Impact, kFontSize, false},
    {"Label18", 372, 564, "base", Face::Impact, kFontSize, false},
    {"Label19", 332, 596, "right border", Face::Impact, kFontSize, false},
    {"Label20", 340, 628, "left border", Face::Impact, kFontSize, false},
    {"Label23", 548, 596, "border width", Face::Impact, kFontSize, false},
    {"Label24", 692, 596, "/ 500", Face::Impact, kFontSize, false},
};

struct Tab {
    int order;
    std::vector<QWidget*> widgets;  // a radio group takes the tab with its items
};

// The client area under the menu bar, in the platform's menu colour.
QWidget* clientArea(TForm1& form) {
    auto* area = new QWidget(&form);
    QPalette palette = area->palette();
    palette.setColor(QPalette::Window, QApplication::palette("QMenu").color(QPalette::Window));
    area->setPalette(palette);
    area->setAutoFillBackground(true);
    area->setFont(kestrune::app::font(Face::Impact, kFontSize));
    form.setCentralWidget(area);
    return area;
}

void addButtons(TForm1& form, QWidget* area, std::vector<Tab>& tabs) {
    for (const ButtonSpec& b : kButtons) {
        auto* button = new QPushButton(QString::fromUtf8(b.caption), area);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setGeometry(b.left, b.top, b.width, b.height);
        form.*b.member = button;
        tabs.push_back({b.tab, {button}});
    }
    form.closeButton->setIcon(form.style()->standardIcon(QStyle::SP_DialogCloseButton));
    form.pDrawButton->setEnabled(false);
}

void addRadioGroups(TForm1& form, QWidget* area, std::vector<Tab>& tabs) {
    for (const RadioGroupSpec& g : kRadioGroups) {
        QStringList items;
        for (const char* item : g.items) items << QString::fromUtf8(item);
        auto* group = new TRadioGroup(QString::fromUtf8(g.caption), items, g.itemIndex, area);
        group->setObjectName(QString::fromLatin1(g.name));
        group->setGeometry(g.left, g.top, g.width, g.height);
        form.*g.member = group;
        Tab tab{g.tab, {}};
        for (int i = 0; i < group->count(); ++i) tab.widgets.push_back(group->item(i));
        tabs.push_back(tab);
    }
}

void addProgressBar(TForm1& form, QWidget* area) {
    form.progressBar = new QProgressBar(area);
    form.progressBar->setObjectName(QStringLiteral("ProgressBar1"));
    form.progressBar->setGeometry(624, 312, 150, 16);
    form.progressBar->setRange(0, 500);
    form.progressBar->setValue(0);
    form.progressBar->setTextVisible(false);
}

std::array<QLineEdit*, kestrune::kFieldCount> addFields(QWidget* area, std::vector<Tab>& tabs) {
    std::array<QLineEdit*, kestrune::kFieldCount> fields{};
    for (int n = 1; n <= kestrune::kFieldCount; ++n) {
        const FieldSpec& f = kFields[n - 1];
        auto* edit = new QLineEdit(QString::fromUtf8(kestrune::defaultText(n)), area);
        edit->setObjectName(QString::fromLatin1(f.name));
        edit->setGeometry(f.left, f.top, f.width, kFieldHeight);
        fields[static_cast<std::size_t>(n - 1)] = edit;
        tabs.push_back({f.tab, {edit}});
    }
    return fields;
}

void addLabels(QWidget* area) {
    for (const LabelSpec& l : kLabels) {
        auto* label = new QLabel(QString::fromUtf8(l.caption), area);
        label->setObjectName(QString::fromLatin1(l.name));
        if (l.face != Face::Impact || l.pixelSize != kFontSize || l.bold) {
            label->setFont(kestrune::app::font(l.face, l.pixelSize, l.bold));
        }
        label->move(l.left, l.top);
        label->adjustSize();
    }
}

// Tab moves through the controls in their stored order.
void chainTabs(std::vector<Tab> tabs) {
    std::sort(tabs.begin(), tabs.end(), [](const Tab& a, const Tab& b) { return a.order < b.order; });
    QWidget* previous = nullptr;
    for (const Tab& tab : tabs) {
        for (QWidget* w : tab.widgets) {
            if (previous) QWidget::setTabOrder(previous, w);
            previous = w;
        }
    }
}

}  // namespace

// In the stored creation order, which is also the controls' stacking order.
void TForm1::createControls() {
    QWidget* area = clientArea(*this);
    std::vector<Tab> tabs;
    pictureView = new TImage(picture_, area);
    pictureView->setObjectName(QStringLiteral("Image1"));
    pictureView->setGeometry(96, 0, 512, 512);
    addButtons(*this, area, tabs);
    addRadioGroups(*this, area, tabs);
    addProgressBar(*this, area);
    fields_ = addFields(area, tabs);
    addLabels(area);
    chainTabs(std::move(tabs));
}

void TForm1::createMenu() {
    mainMenu = menuBar();
    mainMenu->setObjectName(QStringLiteral("MainMenu1"));
    fileMenu = mainMenu->addMenu(QString::fromUtf8("ファイル"));
    fileMenu->setObjectName(QStringLiteral("file1"));
    saveAction = fileMenu->addAction(QString::fromUtf8("上書き保存"));
    saveAction->setObjectName(QStringLiteral("save1"));
    saveAsAction = fileMenu->addAction(QString::fromUtf8("名前を付けて保存"));
    saveAsAction->setObjectName(QStringLiteral("saveas1"));
}

void TForm1::placeWindow() {
    resize(kClientWidth, mainMenu->sizeHint().height() + kClientHeight);
    move(kPosition);
}

QLineEdit* TForm1::field(int n) const {
    if (n < 1 || n > kestrune::kFieldCount) throw std::out_of_range("no such field");
    return fields_[static_cast<std::size_t>(n - 1)];
}
