// A radio group: a captioned frame of items in one column that reports a
// choice only when the selection changes.
#pragma once

#include <QGroupBox>
#include <QStringList>

class QAbstractButton;
class QButtonGroup;

class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QString& caption, const QStringList& items, int itemIndex, QWidget* parent);

    int itemIndex() const;
    // Selects item index as the stored selection is set: without a
    // changed() report, so nothing runs.
    void setItemIndex(int index);
    QAbstractButton* item(int index) const;
    int count() const;

signals:
    // Another item was chosen; itemIndex() already gives it.
    void changed();

private:
    void takeTabAtSelection();

    QButtonGroup* group_;
};
