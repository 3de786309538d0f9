#include "app/t_radio_group.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, int itemIndex, QWidget* parent)
    : QGroupBox(caption, parent), group_(new QButtonGroup(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, caption.isEmpty() ? 4 : 2, 0, 2);
    column->setSpacing(0);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        group_->addButton(button, i);
        column->addWidget(button);
    }
    group_->button(itemIndex)->setChecked(true);
    takeTabAtSelection();
    // Only the item that becomes checked reports, so choosing the selected
    // item again, and setting the stored selection above, run nothing.
    connect(group_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (!checked) return;
        takeTabAtSelection();
        emit changed();
    });
}

// Tab enters the group at its selected item and leaves it from there; the
// arrow keys move between the items.
void TRadioGroup::takeTabAtSelection() {
    for (QAbstractButton* item : group_->buttons()) {
        item->setFocusPolicy(item->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

int TRadioGroup::itemIndex() const { return group_->checkedId(); }

void TRadioGroup::setItemIndex(int index) {
    const QSignalBlocker quiet(group_);
    group_->button(index)->setChecked(true);
    takeTabAtSelection();
}

QAbstractButton* TRadioGroup::item(int index) const { return group_->button(index); }

int TRadioGroup::count() const { return static_cast<int>(group_->buttons().size()); }
