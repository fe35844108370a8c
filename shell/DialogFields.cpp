#include "DialogFields.h"

#include <QCollator>
#include <QLineEdit>
#include <QPalette>
#include <QStandardItemModel>
#include <QWidget>

#include <algorithm>
#include <numeric>

namespace {

QCollator ComboCollator()
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

bool CanTakeFocus(const QWidget* AWidget)
{
    return AWidget->isEnabled() && AWidget->isVisibleTo(AWidget->window()) && AWidget->focusPolicy() != Qt::NoFocus;
}

} // namespace

void SetFieldGrey(QWidget* AField, bool AGrey)
{
    QPalette palette = AField->palette();
    const QPalette& window = AField->window()->palette();
    palette.setColor(QPalette::Base, window.color(AGrey ? QPalette::Button : QPalette::Base));
    AField->setPalette(palette);
}

bool FieldIsGrey(const QWidget* AField)
{
    return AField->palette().color(QPalette::Base) == AField->window()->palette().color(QPalette::Button);
}

int CompareComboTexts(const QString& AText1, const QString& AText2)
{
    return ComboCollator().compare(AText1, AText2);
}

std::vector<int> ComboSortOrder(const QStringList& ATexts)
{
    std::vector<int> order(ATexts.size());
    std::iota(order.begin(), order.end(), 0);
    const QCollator collator = ComboCollator();
    // Qt's keys for the C locale are the bare bytes, blind to the case
    // setting; its comparison there is cheap anyway.
    if (collator.locale().language() == QLocale::C) {
        std::stable_sort(order.begin(), order.end(),
            [&](int left, int right) { return collator.compare(ATexts[left], ATexts[right]) < 0; });
        return order;
    }
    std::vector<QCollatorSortKey> keys;
    keys.reserve(ATexts.size());
    for (const QString& text : ATexts)
        keys.push_back(collator.sortKey(text));
    // The comparison puts an empty text first even where the keys tie it
    // with one of ignorable characters only.
    std::stable_sort(order.begin(), order.end(), [&](int left, int right) {
        if (ATexts[left].isEmpty() != ATexts[right].isEmpty())
            return ATexts[left].isEmpty();
        return keys[left].compare(keys[right]) < 0;
    });
    return order;
}

void SetSortedEntries(QComboBox* ACombo, const std::vector<TComboEntry>& AEntries)
{
    QStringList texts;
    texts.reserve(AEntries.size());
    for (const TComboEntry& entry : AEntries)
        texts.append(entry.Text);
    ACombo->clear();
    auto* model = qobject_cast<QStandardItemModel*>(ACombo->model());
    if (!model) {
        for (const int index : ComboSortOrder(texts))
            ACombo->addItem(AEntries[index].Text, QVariant::fromValue(AEntries[index].Object));
        return;
    }
    // One insertion, so that the combo box and its list hear of it once.
    QList<QStandardItem*> items;
    items.reserve(AEntries.size());
    for (const int index : ComboSortOrder(texts)) {
        auto* item = new QStandardItem(AEntries[index].Text);
        item->setData(QVariant::fromValue(AEntries[index].Object), Qt::UserRole);
        items.append(item);
    }
    model->invisibleRootItem()->appendRows(items);
}

void SelectAndFocus(QLineEdit* AEdit)
{
    AEdit->selectAll();
    if (CanTakeFocus(AEdit))
        AEdit->setFocus();
}

void SelectAndFocus(QComboBox* ACombo)
{
    if (ACombo->lineEdit())
        ACombo->lineEdit()->selectAll();
    if (CanTakeFocus(ACombo))
        ACombo->setFocus();
}
