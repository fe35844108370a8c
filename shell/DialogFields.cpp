#include "DialogFields.h"

#include <QCollator>
#include <QLineEdit>
#include <QPalette>
#include <QWidget>

namespace {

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
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator.compare(AText1, AText2);
}

int AddSorted(QComboBox* ACombo, const QString& AText, void* AObject)
{
    int index = ACombo->count();
    while (index > 0 && CompareComboTexts(ACombo->itemText(index - 1), AText) > 0)
        --index;
    ACombo->insertItem(index, AText, QVariant::fromValue(AObject));
    return index;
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
