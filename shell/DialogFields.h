#pragma once

#include <QComboBox>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

class QLineEdit;
class QWidget;

// Small pieces the shell's dialogs share.

// Grey is the palette's button colour, white its base colour.
void SetFieldGrey(QWidget* AField, bool AGrey);
bool FieldIsGrey(const QWidget* AField);

// Case-insensitive, in the order of the user's language.
int CompareComboTexts(const QString& AText1, const QString& AText2);
// The positions of the texts in the order CompareComboTexts gives them;
// texts that compare equal keep their order.
std::vector<int> ComboSortOrder(const QStringList& ATexts);

// An entry of a sorted combo box and the object it carries.
struct TComboEntry
{
    QString Text;
    void* Object = nullptr;
};
// Replaces the entries with these, in the order of ComboSortOrder, on a model
// of their own: the combo box takes no single items after.
void SetSortedEntries(QComboBox* ACombo, const std::vector<TComboEntry>& AEntries);

// The object an entry carries; nullptr outside the entries.
template <typename T>
T* ComboObject(const QComboBox* ACombo, int AIndex)
{
    if (AIndex < 0 || AIndex >= ACombo->count())
        return nullptr;
    return static_cast<T*>(ACombo->itemData(AIndex).value<void*>());
}

// Selects the text and focuses the edit when it can take the focus.
void SelectAndFocus(QLineEdit* AEdit);
// The same for a combo box: the text of an editable one is selected.
void SelectAndFocus(QComboBox* ACombo);
