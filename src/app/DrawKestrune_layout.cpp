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

struct ButtonSpec {
    QPushButton* TForm1::*member;
    int left, top, width, height, tab;
    const char* caption;
};

constexpr ButtonSpec kButtons[] = {
    {&TForm1::Button1, 628, 172, 109, 33, 0, "k-based draw"},
    {&TForm1::BitBtn1, 0, 444, 89, 45, 1, "close(&C)"},
    {&TForm1::Button2, 1, 224, 88, 33, 3, "manual save"},
    {&TForm1::Button3, 628, 264, 109, 33, 9, "phi-based draw"},
    {&TForm1::Button4, 628, 380, 109, 33, 10, "p-based draw"},
};

struct RadioGroupSpec {
    TRadioGroup* TForm1::*member;
    int left, top, width, height, tab;
    const char* caption;
    std::vector<const char*> items;
    int itemIndex;
};

const RadioGroupSpec kRadioGroups[] = {
    {&TForm1::RadioGroup1, 624, 436, 137, 65, 6, "type", {"Bernoulli's", "Archemedes's"}, 0},
    {&TForm1::RadioGroup2, 776, 408, 89, 89, 37, "", {"中抜き", "外抜き", "annulus"}, 1},
};

// Edit1 ... Edit37 in that order; all 28 pixels high.
struct FieldSpec {
    QLineEdit* TForm1::*member;
    int left, top, width, tab;
};

constexpr FieldSpec kFields[kestrune::kFieldCount] = {
    {&TForm1::Edit1, 624, 96, 57, 4},    {&TForm1::Edit2, 636, 28, 41, 2},
    {&TForm1::Edit3, 624, 136, 57, 5},   {&TForm1::Edit4, 636, 228, 57, 7},
    {&TForm1::Edit5, 636, 344, 57, 8},   {&TForm1::Edit6, 692, 28, 45, 11},
    {&TForm1::Edit7, 684, 96, 57, 12},   {&TForm1::Edit8, 684, 136, 57, 13},
    {&TForm1::Edit9, 696, 228, 57, 14},  {&TForm1::Edit10, 696, 344, 57, 15},
    {&TForm1::Edit11, 872, 484, 45, 16}, {&TForm1::Edit12, 920, 484, 45, 17},
    {&TForm1::Edit13, 840, 112, 45, 18}, {&TForm1::Edit14, 808, 32, 45, 19},
    {&TForm1::Edit15, 856, 32, 45, 20},  {&TForm1::Edit16, 904, 32, 45, 21},
    {&TForm1::Edit17, 36, 368, 45, 23},  {&TForm1::Edit18, 40, 148, 45, 24},
    {&TForm1::Edit19, 804, 212, 41, 25}, {&TForm1::Edit20, 844, 212, 41, 26},
    {&TForm1::Edit21, 884, 212, 41, 27}, {&TForm1::Edit22, 804, 252, 41, 28},
    {&TForm1::Edit23, 844, 252, 41, 29}, {&TForm1::Edit24, 884, 252, 41, 30},
    {&TForm1::Edit25, 804, 316, 41, 31}, {&TForm1::Edit26, 844, 316, 41, 32},
    {&TForm1::Edit27, 884, 316, 41, 33}, {&TForm1::Edit28, 804, 356, 41, 34},
    {&TForm1::Edit29, 844, 356, 41, 35}, {&TForm1::Edit30, 884, 356, 41, 36},
    {&TForm1::Edit31, 412, 556, 53, 38}, {&TForm1::Edit32, 468, 556, 53, 39},
    {&TForm1::Edit33, 412, 588, 53, 40}, {&TForm1::Edit34, 468, 588, 53, 41},
    {&TForm1::Edit35, 412, 620, 53, 42}, {&TForm1::Edit36, 468, 620, 53, 43},
    {&TForm1::Edit37, 636, 596, 53, 44},
};

// Labels are sized to their text.
struct LabelSpec {
    QLabel* TForm1::*member;
    int left, top;
    const char* caption;
    Face face;
    int pixelSize;
    bool bold;
};

constexpr LabelSpec kLabels[] = {
    {&TForm1::Label7, 632, 4, "number of gratings", Face::Impact, kFontSize, false},
    {&TForm1::Label2, 612, 100, "a", Face::Impact, kFontSize, false},
    {&TForm1::Label8, 744, 100, "/1000", Face::Impact, kFontSize, false},
    {&TForm1::Label3, 612, 140, "k", Face::Impact, kFontSize, false},
    {&TForm1::Label6, 744, 140, "/1000", Face::Impact, kFontSize, false},
    {&TForm1::Label14, 640, 208, "0 is OK", Face::Impact, kFontSize, false},
    {&TForm1::Label15, 700, 208, "90 is OK", Face::Impact, kFontSize, false},
    {&TForm1::Label1, 620, 224, "φ", Face::Symbol, 21, true},
    {&TForm1::Label4, 756, 232, "deg", Face::Impact, kFontSize, false},
    {&TForm1::Label5, 620, 348, "p", Face::Impact, kFontSize, false},
    {&TForm1::Label9, 760, 348, "%", Face::Impact, kFontSize, false},
    {&TForm1::Label10, 892, 460, "annulus", Face::Impact, kFontSize, false},
    {&TForm1::Label16, 844, 88, "半径", Face::PGothic, kFontSize, false},
    {&TForm1::Label17, 852, 8, "背景色", Face::PGothic, kFontSize, false},
    {&TForm1::Label11, 20, 56, "lightness", Face::Impact, kFontSize, false},
    {&TForm1::Label13, 0, 152, "gap's", Face::Impact, kFontSize, false},
    {&TForm1::Label12, 4, 372, "gap", Face::Impact, kFontSize, false},
    {&TForm1::Label21, 412, 532, "region 1", Face::Impact, kFontSize, false},
    {&TForm1::Label22, 476, 532, "region 2", Face::Impact, kFontSize, false},
    {&TForm1::Label18, 372, 564, "base", Face::Impact, kFontSize, false},
    {&TForm1::Label19, 332, 596, "right border", Face::Impact, kFontSize, false},
    {&TForm1::Label20, 340, 628, "left border", Face::Impact, kFontSize, false},
    {&TForm1::Label23, 548, 596, "border width", Face::Impact, kFontSize, false},
    {&TForm1::Label24, 692, 596, "/ 500", Face::Impact, kFontSize, false},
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
        button->setGeometry(b.left, b.top, b.width, b.height);
        form.*b.member = button;
        tabs.push_back({b.tab, {button}});
    }
    form.BitBtn1->setIcon(form.style()->standardIcon(QStyle::SP_DialogCloseButton));
    form.Button4->setEnabled(false);
}

void addRadioGroups(TForm1& form, QWidget* area, std::vector<Tab>& tabs) {
    for (const RadioGroupSpec& g : kRadioGroups) {
        QStringList items;
        for (const char* item : g.items) items << QString::fromUtf8(item);
        auto* group = new TRadioGroup(QString::fromUtf8(g.caption), items, g.itemIndex, area);
        group->setGeometry(g.left, g.top, g.width, g.height);
        form.*g.member = group;
        Tab tab{g.tab, {}};
        for (int i = 0; i < group->count(); ++i) tab.widgets.push_back(group->item(i));
        tabs.push_back(tab);
    }
}

void addProgressBar(TForm1& form, QWidget* area) {
    form.ProgressBar1 = new QProgressBar(area);
    form.ProgressBar1->setGeometry(624, 312, 150, 16);
    form.ProgressBar1->setRange(0, 500);
    form.ProgressBar1->setValue(0);
    form.ProgressBar1->setTextVisible(false);
}

void addFields(TForm1& form, QWidget* area, std::vector<Tab>& tabs) {
    for (int n = 1; n <= kestrune::kFieldCount; ++n) {
        const FieldSpec& f = kFields[n - 1];
        auto* edit = new QLineEdit(QString::fromUtf8(kestrune::defaultText(n)), area);
        edit->setGeometry(f.left, f.top, f.width, kFieldHeight);
        form.*f.member = edit;
        tabs.push_back({f.tab, {edit}});
    }
}

void addLabels(TForm1& form, QWidget* area) {
    for (const LabelSpec& l : kLabels) {
        auto* label = new QLabel(QString::fromUtf8(l.caption), area);
        if (l.face != Face::Impact || l.pixelSize != kFontSize || l.bold) {
            label->setFont(kestrune::app::font(l.face, l.pixelSize, l.bold));
        }
        label->move(l.left, l.top);
        label->adjustSize();
        form.*l.member = label;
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
    Image1 = new TImage(picture_, area);
    Image1->setGeometry(96, 0, 512, 512);
    addButtons(*this, area, tabs);
    addRadioGroups(*this, area, tabs);
    addProgressBar(*this, area);
    addFields(*this, area, tabs);
    addLabels(*this, area);
    chainTabs(std::move(tabs));
}

void TForm1::createMenu() {
    MainMenu1 = menuBar();
    file1 = MainMenu1->addMenu(QString::fromUtf8("ファイル"));
    save1 = file1->addAction(QString::fromUtf8("上書き保存"));
    saveas1 = file1->addAction(QString::fromUtf8("名前を付けて保存"));
}

void TForm1::placeWindow() {
    resize(kClientWidth, MainMenu1->sizeHint().height() + kClientHeight);
    move(kPosition);
}

QLineEdit* TForm1::field(int n) const {
    if (n < 1 || n > kestrune::kFieldCount) throw std::out_of_range("no such field");
    return this->*kFields[n - 1].member;
}
