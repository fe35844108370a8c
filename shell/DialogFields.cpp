#include "DialogFields.h"

#include <QAbstractListModel>
#include <QCollator>
#include <QLineEdit>
#include <QPalette>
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

// The entries of a sorted combo box, set all at once: the items of the combo
// box's own model cost an allocation each, and a signal unless inserted
// together.
class TComboEntriesModel : public QAbstractListModel
{
public:
    TComboEntriesModel(std::vector<TComboEntry> AEntries, QObject* parent)
        : QAbstractListModel(parent)
        , FEntries(std::move(AEntries))
    {
    }

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(FEntries.size()); }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        const TComboEntry& entry = FEntries[size_t(index.row())];
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return entry.Text;
        case Qt::UserRole:
            return QVariant::fromValue(entry.Object);
        default:
            return {};
        }
    }

    // QComboBox::clear() empties its model through this.
    bool removeRows(int row, int count, const QModelIndex& parent) override
    {
        if (parent.isValid() || row < 0 || count < 1 || row > int(FEntries.size()) - count)
            return false;
        beginRemoveRows(parent, row, row + count - 1);
        FEntries.erase(FEntries.begin() + row, FEntries.begin() + row + count);
        endRemoveRows();
        return true;
    }

private:
    std::vector<TComboEntry> FEntries;
};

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
    // The comparison puts empty texts first, even before texts of ignorable
    // characters only, whose keys tie with theirs.
    const auto nonEmpty
        = std::stable_partition(order.begin(), order.end(), [&](int index) { return ATexts[index].isEmpty(); });
    std::stable_sort(nonEmpty, order.end(), [&](int left, int right) { return keys[left].compare(keys[right]) < 0; });
    return order;
}

void SetSortedEntries(QComboBox* ACombo, const std::vector<TComboEntry>& AEntries)
{
    QStringList texts;
    texts.reserve(AEntries.size());
    for (const TComboEntry& entry : AEntries)
        texts.append(entry.Text);
    std::vector<TComboEntry> sorted;
    sorted.reserve(AEntries.size());
    for (const int index : ComboSortOrder(texts))
        sorted.push_back(AEntries[index]);
    // The combo box frees the model it replaces when it owns it.
    ACombo->setModel(new TComboEntriesModel(std::move(sorted), ACombo));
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
