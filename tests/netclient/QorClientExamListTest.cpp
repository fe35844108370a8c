/*
 * Tests that TClientExamList parses the exam-list part of a server reply, writes exams back in the
 * same byte layout, and keeps its display rows in step with the parsed items. ExamListBytes builds
 * well-formed replies field by field, and Parse feeds them to ParseExamListData through a fresh
 * stream. The tests then check items in reply order (GetItem) against rows in title order
 * (RowItem) and the selected row and current exam. They also require that a failed parse, whether
 * from truncated or hostile input, leaves the previous list in place.
 */
#include "foundation/QorExceptions.h"
#include "foundation/QorListView.h"
#include "foundation/QorStream.h"
#include "netclient/QorClientExamList.h"
#include "platform/Exceptions.h"
#include "tests/support/Bytes.h"

#include <gtest/gtest.h>

namespace {

// Only D1 is set, so values built here differ from one another in D1 alone.
TGUID Guid(uint8_t first)
{
    TGUID guid;
    guid.D1 = first;
    return guid;
}

// One exam as ExamListBytes writes it; guid is the first byte handed to Guid, and unset fields
// give a student-authorised exam in mode 0 with no groups.
struct Exam
{
    QString title;
    uint8_t guid;
    bool teacher = false;
    int32_t mode = 0;
    std::vector<TGUID> groups = {};
};

// The exam-list part of the reply, written field by field.
QByteArray ExamListBytes(const std::vector<Exam>& exams)
{
    TMemoryStream stream;
    WriteInteger(int32_t(exams.size()), stream);
    for (const Exam& exam : exams) {
        WriteString(exam.title, stream);
        WriteGUID(Guid(exam.guid), stream);
        WriteBoolean(exam.teacher, stream);
        WriteInteger(exam.mode, stream);
        WriteInteger(int32_t(exam.groups.size()), stream);
        for (const TGUID& group : exam.groups)
            WriteGUID(group, stream);
        // The reserved integer that closes each exam record, matching the golden record's reserved
        // field.
        WriteZeroInteger(stream);
    }
    return stream.Bytes();
}

// ParseExamListData replaces the list's content, so calling this twice on one list is a refresh.
void Parse(TClientExamList& list, const QByteArray& bytes)
{
    TMemoryStream stream(bytes);
    list.ParseExamListData(stream);
}

// Titles in row order, which is display order and can differ from GetItem's reply order.
std::vector<QString> RowTitles(const TClientExamList& list)
{
    std::vector<QString> titles;
    for (int row = 0; row < list.RowCount(); ++row)
        titles.push_back(list.RowItem(row)->ExamTitle());
    return titles;
}

TEST(ClientExamList, ReadsTheGoldenRecord)
{
    const QByteArray bytes = HexBytes(
        "01 00 00 00" // one exam
        "04 00 00 00 FF FF 4D 31" // "M1"
        "01 00 00 00 02 00 03 00 04 05 06 07 08 09 0A 0B" // GUID
        "01" // a teacher authorises
        "02 00 00 00" // from specific groups
        "01 00 00 00 AA 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00" // one group
        "00 00 00 00" // reserved
        "FB AC CE 00"); // where the people lists begin
    TMemoryStream stream(bytes);
    // The position set here is meant to be ignored: the check below expects the parse to read from
    // the start and stop at the four bytes after the list.
    stream.SetPosition(7);
    TClientExamList list;
    list.ParseExamListData(stream);
    EXPECT_EQ(stream.Position(), bytes.size() - 4) << "read from position 0, left after the list";
    ASSERT_EQ(list.Count(), 1);
    const TClientExamListItem* exam = list.GetItem(0);
    EXPECT_EQ(exam->ExamTitle(), QStringLiteral("M1"));
    EXPECT_EQ(exam->GUID().ToString(), QStringLiteral("{00000001-0002-0003-0405-060708090A0B}"));
    EXPECT_TRUE(exam->RequestAdminPassword());
    EXPECT_EQ(exam->GroupsModeManager().Mode(), gmFromSpecificGroup);
    EXPECT_TRUE(exam->GroupsModeManager().GroupExists(Guid(0xAA)));
    EXPECT_EQ(list.CurrentExam(), exam);
}

TEST(ClientExamList, WritesWhatItReads)
{
    TClientExamListItem exam;
    exam.SetExamTitle(QStringLiteral("M1"));
    exam.SetGUID(Guid(7));
    exam.GroupsModeManager().SetMode(gmFromAnyGroup);
    TMemoryStream written;
    WriteInteger(1, written);
    exam.SaveToStream(written);
    // The expected bytes carry mode 1 for gmFromAnyGroup and false for the teacher flag, since
    // RequestAdminPassword was never set.
    EXPECT_EQ(written.Bytes(), ExamListBytes({ { QStringLiteral("M1"), 7, false, 1 } }));
}

// A groups mode the client does not know fails neither the reply nor the
// other exams: the exam keeps it, and only starting that exam is refused.
TEST(ClientExamList, UnknownGroupsModesAreKept)
{
    // Mode 0x100 differs from 0 only above the low byte, so a mode kept in fewer than 32 bits
    // would fail the byte-for-byte round trip below.
    const QByteArray bytes = ExamListBytes({ { QStringLiteral("three"), 1, false, 3 },
        { QStringLiteral("negative"), 2, true, -1, { Guid(9) } }, { QStringLiteral("wide"), 3, false, 0x100 },
        { QStringLiteral("known"), 4, false, gmFromAnyGroup } });
    TClientExamList list;
    Parse(list, bytes);
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list.RowCount(), 4);
    const TIntArray modes = { 3, -1, 0x100, gmFromAnyGroup };
    for (int i = 0; i < list.Count(); ++i) {
        const TGroupsModeManager& groups = list.GetItem(i)->GroupsModeManager();
        EXPECT_EQ(groups.Mode(), TGroupsMode(modes[size_t(i)])) << i;
        // Only the last exam, with gmFromAnyGroup, counts as a known mode; 3, -1 and 0x100 are
        // kept but not known.
        EXPECT_EQ(groups.IsKnownMode(), i == 3) << i;
    }
    EXPECT_TRUE(list.GetItem(1)->GroupsModeManager().GroupExists(Guid(9)));

    TMemoryStream written;
    WriteInteger(list.Count(), written);
    for (int i = 0; i < list.Count(); ++i)
        list.GetItem(i)->SaveToStream(written);
    EXPECT_EQ(written.Bytes(), bytes);
}

TEST(ClientExamList, NoExamsNoSelection)
{
    TClientExamList list;
    // A non-empty list is parsed first, so the empty reply must also clear the earlier rows and
    // selection.
    Parse(list, ExamListBytes({ { QStringLiteral("old"), 1 } }));
    Parse(list, HexBytes("00 00 00 00"));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.RowCount(), 0);
    EXPECT_EQ(list.SelectedRow(), -1);
    EXPECT_EQ(list.CurrentExam(), nullptr);
    // With no current exam there is no GUID to return, and the call throws ERangeError rather than
    // returning a default.
    EXPECT_THROW(list.GetCurrentExamGUID(), ERangeError);
}

TEST(ClientExamList, RowsAreSortedByTitleAndRowZeroIsSelected)
{
    TClientExamList list;
    Parse(list, ExamListBytes({ { QStringLiteral("b"), 1 }, { QStringLiteral("Same"), 2 }, { QStringLiteral("a"), 3 },
        { QStringLiteral("A"), 4 }, { QStringLiteral("Same"), 5 }, { QStringLiteral("ab"), 6 } }));
    EXPECT_EQ(list.GetItem(0)->ExamTitle(), QStringLiteral("b")) << "items keep the reply order";
    // Ordinal on code units: upper case before lower case, a prefix first,
    // equal titles both shown in reply order.
    EXPECT_EQ(RowTitles(list), (std::vector<QString> { QStringLiteral("A"), QStringLiteral("Same"),
                                   QStringLiteral("Same"), QStringLiteral("a"), QStringLiteral("ab"), QStringLiteral("b") }));
    // The two "Same" rows keep reply order, GUID 2 before GUID 5, so the sort is stable for equal
    // titles.
    EXPECT_EQ(list.RowItem(1)->GUID(), Guid(2));
    EXPECT_EQ(list.RowItem(2)->GUID(), Guid(5));
    EXPECT_EQ(list.SelectedRow(), 0);
    // Row 0 is "A", the fourth exam, so its GUID is Guid(4).
    EXPECT_EQ(list.GetCurrentExamGUID(), Guid(4));
    // Six rows exist, so row 6 is past the end and gives nullptr.
    EXPECT_EQ(list.RowItem(6), nullptr);
}

TEST(ClientExamList, TheSelectedRowComesBackAfterARefreshWhileInRange)
{
    TClientExamList list;
    const QByteArray three = ExamListBytes({ { QStringLiteral("1"), 1 }, { QStringLiteral("2"), 2 }, { QStringLiteral("3"), 3 } });
    Parse(list, three);
    list.SelectRow(2);
    const int before = list.SelectedRow();
    Parse(list, three);
    // A refresh always resets the selection to row 0; ReselectRow is what brings the old row back.
    EXPECT_EQ(list.SelectedRow(), 0);
    list.ReselectRow(before);
    EXPECT_EQ(list.GetCurrentExamGUID(), Guid(3));

    Parse(list, ExamListBytes({ { QStringLiteral("1"), 1 }, { QStringLiteral("2"), 2 } }));
    list.ReselectRow(before);
    // With two rows, row 2 is out of range, so ReselectRow leaves the selection at row 0.
    EXPECT_EQ(list.SelectedRow(), 0) << "out of range: row 0 stays";
}

TEST(ClientExamList, SelectListItemByGUIDAndClear)
{
    TClientExamList list;
    Parse(list, ExamListBytes({ { QStringLiteral("x"), 1 }, { QStringLiteral("y"), 2 } }));
    list.SelectListItemByGUID(Guid(2));
    EXPECT_EQ(list.CurrentExam()->ExamTitle(), QStringLiteral("y"));
    // An unknown GUID leaves the current selection unchanged.
    list.SelectListItemByGUID(Guid(9));
    EXPECT_EQ(list.CurrentExam()->ExamTitle(), QStringLiteral("y"));
    // An out-of-range row clears the selection instead of being refused.
    list.SelectRow(5);
    EXPECT_EQ(list.CurrentExam(), nullptr);
    list.Clear();
    EXPECT_EQ(list.RowCount(), 0);
    // Clear empties only the rows; the parsed items stay.
    EXPECT_EQ(list.Count(), 2);
}

TEST(ClientExamList, EveryTruncationKeepsThePreviousList)
{
    const QByteArray bytes = ExamListBytes({ { QStringLiteral("first"), 1, true, 2, { Guid(9), Guid(8) } },
        { QStringLiteral("second"), 2 } });
    // Every prefix from zero bytes up to one byte short must fail, so no partial exam or partial
    // list may ever be committed.
    for (int length = 0; length < bytes.size(); ++length) {
        TClientExamList list;
        Parse(list, ExamListBytes({ { QStringLiteral("kept"), 7 } }));
        TMemoryStream truncated(bytes.left(length));
        EXPECT_THROW(list.ParseExamListData(truncated), EQorIncorrectFileFormat) << "length " << length;
        ASSERT_EQ(list.Count(), 1);
        EXPECT_EQ(list.CurrentExam()->ExamTitle(), QStringLiteral("kept"));
    }
}

// A named byte string for one malformed reply; name becomes the test's suffix.
struct HostileCase
{
    const char* name;
    const char* bytes;
};

class HostileExamLists : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileExamLists, RaiseTheFormatError)
{
    TClientExamList list;
    TMemoryStream stream(HexBytes(GetParam().bytes));
    EXPECT_THROW(list.ParseExamListData(stream), EQorIncorrectFileFormat);
    // A list that has never held exams stays empty after the refused parse.
    EXPECT_EQ(list.Count(), 0);
}

// Each case declares a count or length far larger than the bytes that follow it.
INSTANTIATE_TEST_SUITE_P(Lists, HostileExamLists, testing::Values(
    HostileCase { "HugeCount", "FF FF FF 7F" },
    HostileCase { "HugeTitle", "01 00 00 00 FF FF FF 7F FF FF 41 41" },
    HostileCase { "HugeGroupCount", "01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
                                    "02 00 00 00 FF FF FF 0F 00 00 00 00" },
    HostileCase { "HugeReservedBlock", "01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
                                       "00 00 00 00 00 00 00 00 00 00 00 40" }),
    [](const testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

TEST(ClientExamListView, RowsShowTheTitlesSortedWithRowZeroSelected)
{
    TQorListView view;
    view.setColumnCount(1);
    // Given a view, the list mirrors its rows into the view's top-level items.
    TClientExamList list(&view);
    Parse(list, ExamListBytes({ { QStringLiteral("Beta"), 1 }, { QStringLiteral("Alpha"), 2 } }));
    ASSERT_EQ(view.topLevelItemCount(), 2);
    EXPECT_EQ(view.topLevelItem(0)->text(0), QStringLiteral("Alpha"));
    EXPECT_EQ(view.topLevelItem(1)->text(0), QStringLiteral("Beta"));
    // The image index is stored under Qt::UserRole + 1 on each row's first column.
    EXPECT_EQ(view.topLevelItem(0)->data(0, Qt::UserRole + 1).toInt(), kClientExamImageIndex);
    EXPECT_EQ(list.SelectedRow(), 0);
    EXPECT_EQ(list.GetCurrentExamGUID(), Guid(2));

    // Changing the view's current item changes the list's current exam, and clearing the view's
    // selection clears it.
    view.setCurrentItem(view.topLevelItem(1));
    EXPECT_EQ(list.GetCurrentExamGUID(), Guid(1)) << "the current exam is the selected row's";
    view.clearSelection();
    EXPECT_EQ(list.CurrentExam(), nullptr);
}

TEST(ClientExamListView, ARefreshKeepsTheOrderTheUserChose)
{
    TQorListView view;
    view.setColumnCount(1);
    TClientExamList list(&view);
    const QByteArray bytes = ExamListBytes({ { QStringLiteral("Beta"), 1 }, { QStringLiteral("Alpha"), 2 }, { QStringLiteral("Gamma"), 3 } });
    Parse(list, bytes);
    // Clicking column 0 switches the view to descending title order.
    view.ColumnClick(0); // greatest first
    EXPECT_EQ(view.topLevelItem(0)->text(0), QStringLiteral("Gamma"));
    Parse(list, bytes);
    // The refresh keeps the descending order the user chose, and row 0, now "Gamma", is selected.
    EXPECT_EQ(RowTitles(list), (std::vector<QString> { QStringLiteral("Gamma"), QStringLiteral("Beta"), QStringLiteral("Alpha") }));
    EXPECT_EQ(list.GetCurrentExamGUID(), Guid(3));
}

TEST(ClientExamListView, AFailedRefreshLeavesTheRows)
{
    TQorListView view;
    view.setColumnCount(1);
    TClientExamList list(&view);
    Parse(list, ExamListBytes({ { QStringLiteral("Kept"), 1 } }));
    // The count claims five exams, but no exam bytes follow.
    TMemoryStream damaged(HexBytes("05 00 00 00"));
    EXPECT_THROW(list.ParseExamListData(damaged), EQorIncorrectFileFormat);
    ASSERT_EQ(view.topLevelItemCount(), 1);
    EXPECT_EQ(list.GetCurrentExamGUID(), Guid(1));
}

} // namespace
