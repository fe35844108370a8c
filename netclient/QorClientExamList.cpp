/*
 * Keeps the server's exams in reply order, and the rows that show them in sorted order. With a
 * list view, each row stores its exam's reply index under kExamIndexRole. Without one, FRows holds
 * the items in row order and FSelectedRow holds the selection. Row access and selection check
 * FListView and take the matching path. The exam list is read whole before anything is replaced,
 * so a read that throws leaves the present exams and rows as they were.
 */
#include "QorClientExamList.h"

#include "examdoc/RecordChecks.h"
#include "foundation/QorListView.h"
#include "foundation/QorStream.h"
#include "netclient/QorNetworkProtocol.h"
#include "platform/Exceptions.h"

#include <QSignalBlocker>
#include <QTreeWidgetItem>

#include <algorithm>

namespace {

// Title, GUID, flag, mode, group count and reserved block, all empty.
constexpr int64_t kMinExamRecord = 4 + 16 + 1 + 4 + 4 + 4;
// The row's link to its exam: the exam's index in reply order.
constexpr int kExamIndexRole = Qt::UserRole;
constexpr int kImageIndexRole = Qt::UserRole + 1;

} // namespace

void TClientExamListItem::LoadFromStream(TStream& ASourceStream)
{
    ReadReplyData([&] {
        ReadString(ASourceStream, FExamTitle);
        ReadGUID(ASourceStream, FGUID);
        FRequestAdminPassword = ReadBoolean(ASourceStream);
        FGroupsModeManager.LoadFromStream(ASourceStream);
    });
}

void TClientExamListItem::SaveToStream(TStream& ADestStream) const
{
    WriteString(FExamTitle, ADestStream);
    WriteGUID(FGUID, ADestStream);
    WriteBoolean(FRequestAdminPassword, ADestStream);
    FGroupsModeManager.SaveToStream(ADestStream);
}

TClientExamList::TClientExamList(TQorListView* AListView)
    : FListView(AListView)
{
}

// The list view may be gone already; its rows hold indices, not the items.
TClientExamList::~TClientExamList() = default;

void TClientExamList::ParseExamListData(TStream& ASourceStream)
{
    ASourceStream.SetPosition(0);
    ReplaceExams(ReadExamListData(ASourceStream));
}

TClientExamListItems TClientExamList::ReadExamListData(TStream& ASourceStream)
{
    TClientExamListItems items;
    ReadReplyData([&] {
        // ReadCountOrNone gets the smallest record an exam can take: 33 bytes (4+16+1+4+4+4).
        const int32_t count = ReadCountOrNone(ASourceStream, kMinExamRecord);
        for (int32_t i = 0; i < count; ++i) {
            auto item = std::make_unique<TClientExamListItem>();
            item->LoadFromStream(ASourceStream);
            items.push_back(std::move(item));
        }
    });
    return items;
}

void TClientExamList::ReplaceExams(TClientExamListItems AItems)
{
    // Clear empties the rows before the swap, so no row points at an old exam. After the swap
    // AItems holds the old exams, and they are destroyed on return.
    Clear();
    FClientExamListitems.swap(AItems);
    RefillRows();
}

TClientExamListItem* TClientExamList::GetItem(int AIndex) const
{
    if (AIndex < 0 || AIndex >= Count())
        throw ERangeError();
    return FClientExamListitems[size_t(AIndex)].get();
}

void TClientExamList::RefillRows()
{
    if (!FListView) {
        FRows.clear();
        for (const auto& item : FClientExamListitems)
            FRows.push_back(item.get());
        // The list view's own order: ordinal captions, smallest first while
        // it is not ascending, the reply order kept among equal titles.
        std::stable_sort(FRows.begin(), FRows.end(), [](const TClientExamListItem* a, const TClientExamListItem* b) {
            return CompareListTexts(a->ExamTitle(), b->ExamTitle(), false) < 0;
        });
        // Row 0 is the first title in sorted order, not the first exam of the reply.
        FSelectedRow = FRows.empty() ? -1 : 0;
        return;
    }
    // Signals are blocked while the view is cleared and filled. They are unblocked before
    // SelectRow, so the one selection change is still signalled.
    QSignalBlocker blocker(FListView);
    FListView->clear();
    QList<QTreeWidgetItem*> rows;
    for (int index = 0; index < Count(); ++index) {
        auto* row = new QTreeWidgetItem();
        row->setText(0, FClientExamListitems[size_t(index)]->ExamTitle());
        // Sorting moves the rows but not this index, so a row can still find its exam in
        // FClientExamListitems.
        row->setData(0, kExamIndexRole, index);
        row->setData(0, kImageIndexRole, kClientExamImageIndex);
        rows.append(row);
    }
    // The rows are sorted with the view's own comparison before they are inserted, so the view's
    // order and the row numbers agree.
    std::stable_sort(rows.begin(), rows.end(), [this](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        return FListView->CompareItems(a, b) < 0;
    });
    FListView->addTopLevelItems(rows);
    blocker.unblock();
    SelectRow(rows.isEmpty() ? -1 : 0);
}

int TClientExamList::RowCount() const
{
    return FListView ? FListView->topLevelItemCount() : int(FRows.size());
}

TClientExamListItem* TClientExamList::RowItem(int ARow) const
{
    if (ARow < 0 || ARow >= RowCount())
        return nullptr;
    if (!FListView)
        return FRows[size_t(ARow)];
    bool ok = false;
    // Row data that is not an int, or is out of range, gives nullptr instead of throwing.
    const int index = FListView->topLevelItem(ARow)->data(0, kExamIndexRole).toInt(&ok);
    return ok && index >= 0 && index < Count() ? FClientExamListitems[size_t(index)].get() : nullptr;
}

int TClientExamList::SelectedRow() const
{
    if (!FListView)
        return FSelectedRow;
    const QList<QTreeWidgetItem*> selected = FListView->selectedItems();
    // Only the first selected item counts.
    return selected.isEmpty() ? -1 : FListView->indexOfTopLevelItem(selected.front());
}

void TClientExamList::SelectRow(int ARow)
{
    const bool inRange = ARow >= 0 && ARow < RowCount();
    if (!FListView) {
        FSelectedRow = inRange ? ARow : -1;
        return;
    }
    if (!inRange) {
        FListView->clearSelection();
        return;
    }
    FListView->setCurrentItem(FListView->topLevelItem(ARow));
}

void TClientExamList::ReselectRow(int APreviousRow)
{
    // Unlike SelectRow, a row out of range leaves the selection alone instead of clearing it.
    if (APreviousRow >= 0 && APreviousRow < RowCount())
        SelectRow(APreviousRow);
}

TClientExamListItem* TClientExamList::CurrentExam() const
{
    return RowItem(SelectedRow());
}

TClientExamListItem& TClientExamList::CurrentExamChecked() const
{
    TClientExamListItem* exam = CurrentExam();
    // This is the ERangeError that GetCurrentExamGUID and GetCurrentGroupsModeManager raise when
    // no row is selected.
    if (!exam)
        throw ERangeError();
    return *exam;
}

TGUID TClientExamList::GetCurrentExamGUID() const
{
    return CurrentExamChecked().GUID();
}

const TGroupsModeManager& TClientExamList::GetCurrentGroupsModeManager() const
{
    return CurrentExamChecked().GroupsModeManager();
}

void TClientExamList::Clear()
{
    // FClientExamListitems is left untouched, so Count and GetItem still see the exams.
    FRows.clear();
    FSelectedRow = -1;
    if (FListView)
        FListView->clear();
}

void TClientExamList::SelectListItemByGUID(const TGUID& AGUID)
{
    // Rows are searched in row order, so when two exams share a GUID the topmost row is selected.
    // An unknown GUID changes nothing.
    for (int row = 0; row < RowCount(); ++row) {
        if (RowItem(row)->GUID() == AGUID) {
            SelectRow(row);
            return;
        }
    }
}
