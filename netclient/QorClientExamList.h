#pragma once

#include "examdoc/ExamListContainer.h"
#include "platform/Guid.h"
#include "platform/Stream.h"

#include <QString>

#include <memory>
#include <vector>

class TQorListView;
class TClientExamListItem;

using TClientExamListItems = std::vector<std::unique_ptr<TClientExamListItem>>;

// One exam the testing server offers.
class TClientExamListItem
{
public:
    TClientExamListItem() = default;

    // Title, GUID, teacher flag and the groups-mode record.
    void LoadFromStream(TStream& ASourceStream);
    void SaveToStream(TStream& ADestStream) const;

    const QString& ExamTitle() const { return FExamTitle; }
    void SetExamTitle(const QString& value) { FExamTitle = value; }
    const TGUID& GUID() const { return FGUID; }
    void SetGUID(const TGUID& value) { FGUID = value; }
    // A teacher must authorise the start.
    bool RequestAdminPassword() const { return FRequestAdminPassword; }
    void SetRequestAdminPassword(bool value) { FRequestAdminPassword = value; }
    TGroupsModeManager& GroupsModeManager() { return FGroupsModeManager; }
    const TGroupsModeManager& GroupsModeManager() const { return FGroupsModeManager; }

private:
    QString FExamTitle;
    TGUID FGUID;
    bool FRequestAdminPassword = false;
    TGroupsModeManager FGroupsModeManager;
};

// The image of an exam row in the main window's image list.
constexpr int kClientExamImageIndex = 3;

// The server's exams in reply order, and the rows that show them sorted as
// the list view sorts its captions. Without a list view the rows and the
// selection are kept here, so that the logic runs without a window.
class TClientExamList
{
public:
    explicit TClientExamList(TQorListView* AListView = nullptr);
    ~TClientExamList();
    TClientExamList(const TClientExamList&) = delete;
    TClientExamList& operator=(const TClientExamList&) = delete;

    TQorListView* ListView() const { return FListView; }

    // Reads the exam list from position 0 and leaves the position after it.
    // A damaged list raises EQorIncorrectFileFormat and leaves the exams and
    // the rows as they were; otherwise the rows are refilled with row 0 selected.
    // A groups mode the client does not know is no damage: the exam keeps it,
    // and starting that exam is refused (IsKnownMode). Nor is a negative exam
    // count, which reads as no exams.
    void ParseExamListData(TStream& ASourceStream);
    // Reads an exam list from the position and leaves the position after
    // it; raises EQorIncorrectFileFormat for a damaged list.
    static TClientExamListItems ReadExamListData(TStream& ASourceStream);
    // Takes these exams in place of the present ones and refills the rows
    // with row 0 selected.
    void ReplaceExams(TClientExamListItems AItems);

    int Count() const { return int(FClientExamListitems.size()); }
    // In reply order; raises ERangeError outside 0 .. Count - 1.
    TClientExamListItem* GetItem(int AIndex) const;

    int RowCount() const;
    // The item a row shows; nullptr outside the rows.
    TClientExamListItem* RowItem(int ARow) const;
    // -1 when no row is selected.
    int SelectedRow() const;
    // Outside the rows nothing is selected.
    void SelectRow(int ARow);
    // Selects the row that was selected before a refresh when it still exists.
    void ReselectRow(int APreviousRow);

    // The selected row's item; nullptr when no row is selected.
    TClientExamListItem* CurrentExam() const;
    // Callers make sure a row is selected (CurrentExam first); raises ERangeError otherwise.
    TGUID GetCurrentExamGUID() const;
    const TGroupsModeManager& GetCurrentGroupsModeManager() const;

    // Empties the rows; the exams stay.
    void Clear();
    // Selects the first row whose exam has the GUID.
    void SelectListItemByGUID(const TGUID& AGUID);

private:
    void RefillRows();
    TClientExamListItem& CurrentExamChecked() const;

    TQorListView* FListView;
    TClientExamListItems FClientExamListitems;
    // Without a list view: the items in row order and the selected row.
    std::vector<TClientExamListItem*> FRows;
    int FSelectedRow = -1;
};
