#pragma once

#include "foundation/RichViewRoutines.h"
#include "platform/richtext/RVFWriter.h"
#include "platform/richtext/RichView.h"
#include "tests/support/ClientStoreFixture.h"
#include "views/ExamStyleSheet.h"
#include "views/DesktopCalculator.h"
#include "views/SplitterViewFrameUnit.h"
#include "views/ViewFrameUnit.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QStandardPaths>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

// Shared pieces of the question view tests.

// A document of one paragraph of text in style 0.
inline QByteArray Doc(const QString& text)
{
    TRVDocument document;
    document.AddNL(text, 0, 0);
    return WriteRVF(document);
}

// The text of a document: its paragraphs joined by new lines, tables'
// cells that hold something in reading order.
inline QString DocumentText(const TRVDocument& document)
{
    QStringList paragraphs;
    QString current;
    bool open = false;
    for (const TRVItem& item : document.Items) {
        if (item.Table || item.Type == TRVItemType::Break) {
            if (open)
                paragraphs << current;
            current.clear();
            open = false;
            if (item.Table)
                for (const TRVTableCell& cell : item.Table->Cells)
                    if (const QString text = DocumentText(cell.Document); !text.isEmpty())
                        paragraphs << text;
            continue;
        }
        if (item.StartsParagraph && open) {
            paragraphs << current;
            current.clear();
        }
        open = true;
        if (item.Type == TRVItemType::Text)
            current += item.Text;
    }
    if (open)
        paragraphs << current;
    return paragraphs.join(u'\n');
}

// The controls placed in the cells of a table, one per cell, null for a
// cell without one.
inline std::vector<QWidget*> CellControls(const TRVTable& table)
{
    std::vector<QWidget*> controls;
    for (const TRVTableCell& cell : table.Cells) {
        QWidget* control = nullptr;
        for (const TRVItem& item : cell.Document.Items)
            if (item.Control)
                control = item.Control;
        controls.push_back(control);
    }
    return controls;
}

// The stand-in calculator: a program that runs until it is ended.
inline std::unique_ptr<TDesktopCalculator> StandInCalculator()
{
    return std::make_unique<TDesktopCalculator>(
        QStandardPaths::findExecutable(QStringLiteral("sleep")), QStringList { QStringLiteral("600") });
}

// Runs the calls queued so far, and frees what was deleted later meanwhile.
inline void RunQueuedCalls()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The splitter layout with a stand-in for a view's answer picture.
class TTestSplitterFrame : public TSplitterViewFrame
{
public:
    using TSplitterViewFrame::TSplitterViewFrame;

protected:
    void AddCorrectAnswer(TRVTableCell& ACell, TMemoryStream& /*AAnswerData*/) override
    {
        ACell.Document.AddNL(QStringLiteral(" (picture)"), 0, -1);
    }
};

// The localisation store, a shown window for the frames, the exam's sheet and a
// calculator.
class ViewFrameTest : public testing::Test
{
protected:
    template <typename T>
    std::unique_ptr<T> MakeFrame()
    {
        std::unique_ptr<T> frame = CreateViewFrame<T>(&FHost);
        frame->SetStyle(&FSheet);
        frame->SetCalculator(FCalculator.get());
        FHost.resize(760, 560);
        FHost.show();
        frame->setGeometry(FHost.rect());
        frame->show();
        return frame;
    }

    TClientStoreFixture FStore;
    QWidget FHost;
    TRVStyle FSheet = ExamStyleSheet();
    std::unique_ptr<TDesktopCalculator> FCalculator = StandInCalculator();
};
