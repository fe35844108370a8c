#pragma once

#include "examdoc/QorTestlet.h"
#include "foundation/QorType.h"
#include "views/QorCaseStudyPageUnit.h"
#include "views/ViewFrameUnit.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QTabWidget;
class TRVStyle;
class TRichView;

// Where the frame's controls go in its client area: the title strip 4
// pixels inside the left, top and right edges, 23 high; the page controls
// from (4, 30) to 4 pixels inside the right and bottom edges.
struct TCaseStudyFrameLayout
{
    QRect Shape;
    QRect Title;
    QRect Pages;

    friend bool operator==(const TCaseStudyFrameLayout&, const TCaseStudyFrameLayout&) = default;
};
TCaseStudyFrameLayout CaseStudyFrameLayout(const QSize& client);

// The case material of a testlet inside the exam window: its title, a tab
// per case page and an "All" tab with every page one after the other, or,
// in exhibit mode, a tab per exhibit picture. The exam window creates one
// and loads each testlet into it.
class TCaseStudyViewFrame : public QWidget
{
    Q_OBJECT

public:
    explicit TCaseStudyViewFrame(QWidget* AOwner = nullptr);
    ~TCaseStudyViewFrame() override;

    // Replaces what the frame shows by the testlet's title, pages, exhibits
    // and overview; the first tab becomes active. An exhibit picture that
    // does not decode gets no tab; a document that does not parse shows
    // what was read of it.
    void LoadObject(TQorTestlet& ATestlet);
    void Clear();
    // After a change of the sheet's font sizes.
    void ReformatPages();
    // nullptr for an index outside the list.
    TCaseStudyPage* GetCaseStudyPage(int AIndex) const;
    int PageCount() const { return int(FPages.size()); }

    QString CaseStudyTitle() const;
    int ExhibitCount() const;
    bool FrameVisible() const { return !isHidden(); }
    void SetFrameVisible(bool AValue);
    TRVStyle* Style() const;
    // Pages made from now on take it.
    void SetStyle(TRVStyle* AStyle);
    TCaseViewMode CaseViewMode() const { return FCaseViewMode; }
    void SetCaseViewMode(TCaseViewMode AValue);
    int ColorSchemeMode() const { return FColorSchemeMode; }
    void SetColorSchemeMode(int AValue) { FColorSchemeMode = AValue; }
    void SetUrlOpener(TUrlOpener opener);

    QWidget* BackgroundShape = nullptr;
    QLabel* CaseStudyTitleLabel = nullptr;
    QTabWidget* PageControl = nullptr;
    QWidget* OverviewTabSheet = nullptr;
    TRichView* OverviewRichView = nullptr;
    QTabWidget* ExhibitPageControl() const { return FExhibitPageControl; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceControls();
    void LoadPages(TQorTestlet& ATestlet);
    void LoadExhibits(TQorTestlet& ATestlet);
    void AddExhibitTab(const QString& ATitle, const QImage& APicture);
    void BuildOverview(TQorTestlet& ATestlet);
    void HyperlinkClick(const QString& tag);

    int FColorSchemeMode = 0;
    TCaseViewMode FCaseViewMode = cvmCase;
    std::vector<std::unique_ptr<TCaseStudyPage>> FPages;
    QTabWidget* FExhibitPageControl = nullptr;
    TUrlOpener FUrlOpener;
};
