#pragma once

#include "platform/Stream.h"
#include "views/QorRadioPanelUnit.h"
#include "views/ViewFrameUnit.h"

#include <QObject>
#include <QPointer>
#include <QTabWidget>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QWidget;
class TRVStyle;
class TRichView;

// The remembered selection in a sub-item's text.
struct TSelectionInfo
{
    int32_t SelectionStart = 1;
    int32_t SelectionLength = 0;
};

// One tab of the case study: a document, or a row of radio buttons that
// choose which of the page's sub-items' documents is shown. The page owns
// its tab; it goes before the page control's last tab, which is "All".
class TCaseStudyPage : public QObject
{
    Q_OBJECT

public:
    using TNotifyEvent = std::function<void()>;

    TCaseStudyPage(QTabWidget* APageControl, const QString& ACaption, TRVStyle* AStyle);
    ~TCaseStudyPage() override;

    // A sub-item with an empty text; returns its index. Sub-items chosen
    // interactively are not offered, so AInteractive changes nothing.
    int AddItem(const QString& ACaption, bool AChecked, bool AInteractive);
    int SelectedItemIndex() const { return FSelectedItemIndex; }
    // Shows sub-item k's text and checks its button; nothing for an index
    // that names no sub-item or the one shown.
    void SetSelectedItemIndex(int k);
    // The page editor's colour for the colour scheme.
    void Update();
    void ReformatPage();
    // The RVF text of a sub-item; ERangeError for an index outside the list.
    TMemoryStream& GetItemText(int AIndex) const;
    QString GetItemCaption(int AIndex) const;
    TSelectionInfo& GetSelectionInfo(int AIndex) const;

    QWidget* TabSheet() const { return FTabSheet; }
    TRichView* PageEditor() const { return FPageEditor; }
    TRadioPanel* RadioPanel() const { return FRadioPanel; }
    QString Caption() const;
    int ItemCount() const { return int(FItemTextStreamList.size()); }
    int ColorSchemeMode() const { return FColorSchemeMode; }
    void SetColorSchemeMode(int value) { FColorSchemeMode = value; }
    // Fired by changes to the page's content; the case study shown in an
    // exam does not change, so nothing fires it there.
    void SetOnContentChanged(TNotifyEvent handler) { FOnContentChanged = std::move(handler); }
    // The page editor took the focus.
    void SetOnTextEnter(TNotifyEvent handler) { FOnTextEnter = std::move(handler); }
    void SetUrlOpener(TUrlOpener opener) { FUrlOpener = std::move(opener); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RadioClick(QRadioButton* AButton);
    void HyperlinkClick(const QString& tag);

    QPointer<QTabWidget> FPageControl;
    QPointer<QWidget> FTabSheet;
    int FColorSchemeMode = 0;
    TRadioPanel* FRadioPanel = nullptr;
    std::vector<std::unique_ptr<TMemoryStream>> FItemTextStreamList;
    TRichView* FPageEditor = nullptr;
    std::vector<std::unique_ptr<TSelectionInfo>> FSelectionInfoList;
    int FSelectedItemIndex = -1;
    TNotifyEvent FOnContentChanged;
    TNotifyEvent FOnTextEnter;
    TUrlOpener FUrlOpener;
};
