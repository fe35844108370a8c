/*
 * Builds the Connectors tool window as a fixed-size child form: a panel with a caption strip it
 * paints itself, over a tree of connectors that all share one row picture. Releasing the mouse on
 * a tree node reads the node's tag and passes it to OnConnectorSelected, called through
 * CatchAndShowError. A release over empty space, or with no handler set, does nothing.
 */
#include "DropAndConnectConnectorsFormUnit.h"

#include "foundation/QorMessageDialog.h"
#include "foundation/TreeViewEx.h"

#include <QPainter>
#include <qdrawutil.h>

namespace {

constexpr int kBorder = 2;
constexpr int kCaptionHeight = 15;
constexpr int kImageSize = 16;

// The picture of every connector row: two boxes and the line between them.
const QList<QPixmap>& ConnectorImages()
{
    // Built once, on the first call, as a function-local static that lives for the rest of the
    // process; the tree keeps only a pointer to this list, so it must outlive every tree that uses
    // it.
    static const QList<QPixmap> images = [] {
        QPixmap pixmap(kImageSize, kImageSize);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setPen(QPen(Qt::black, 1));
        painter.drawLine(4, 8, 12, 8);
        painter.setBrush(QColor(192, 192, 192));
        painter.drawRect(0, 5, 4, 6);
        painter.drawRect(11, 5, 4, 6);
        painter.end();
        return QList<QPixmap> { pixmap };
    }();
    return images;
}

} // namespace

TDropAndConnectConnectorsForm::TDropAndConnectConnectorsForm(QWidget* AOwner)
    : TQorUIStateForm(AOwner)
{
    // A window inside the canvas rather than one of the desktop's.
    setWindowFlags(Qt::Widget);
    setObjectName(QStringLiteral("DropAndConnectConnectorsForm"));
    QFont font = this->font();
    font.setPixelSize(11);
    setFont(font);
    setWindowTitle(QStringLiteral("Connectors"));
    // The client area plus a border on each side plus the caption: 182 + 2·2 = 186 wide and 150 +
    // 15 + 2·2 = 169 high.
    resize(kClientWidth + 2 * kBorder, kClientHeight + kCaptionHeight + 2 * kBorder);
    setAutoFillBackground(true);

    ConnectionsTree = new TTreeViewEx(this);
    ConnectionsTree->setObjectName(QStringLiteral("ConnectionsTree"));
    // At (2, 17), just below the caption, so the caption and the tree together fill the inside of
    // the panel exactly.
    ConnectionsTree->setGeometry(kBorder, kBorder + kCaptionHeight, kClientWidth, kClientHeight);
    ConnectionsTree->setFrameShape(QFrame::NoFrame);
    QFont treeFont(QStringLiteral("Liberation Sans"));
    treeFont.setPixelSize(13);
    ConnectionsTree->setFont(treeFont);
    ConnectionsTree->SetIndent(23);
    ConnectionsTree->SetMargin(0);
    TVirtualTreeOptions options = ConnectionsTree->TreeOptions();
    options.HideSelection = true;
    options.ShowButtons = true;
    options.ShowTreeLines = true;
    ConnectionsTree->SetTreeOptions(options);
    ConnectionsTree->SetImages(&ConnectorImages());
    ConnectionsTree->SetPanelType(ptSource);
    connect(ConnectionsTree, &TCustomTreeViewEx::MouseUp, this, &TDropAndConnectConnectorsForm::ConnectionsTreeMouseUp);
}

QRect TDropAndConnectConnectorsForm::CaptionRect() const
{
    // Follows the window's current width, so it always spans from border to border: 186 − 4 = 182
    // at the default size.
    return { kBorder, kBorder, width() - 2 * kBorder, kCaptionHeight };
}

void TDropAndConnectConnectorsForm::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    // The raised panel covers the whole window first; the caption is filled over it afterwards, so
    // the caption stays on top.
    qDrawWinPanel(&painter, rect(), palette(), false);
    const QRect caption = CaptionRect();
    painter.fillRect(caption, palette().color(QPalette::Active, QPalette::Highlight));
    QFont captionFont = font();
    captionFont.setBold(true);
    painter.setFont(captionFont);
    painter.setPen(palette().color(QPalette::Active, QPalette::HighlightedText));
    // Three pixels of padding on each side, so the title is elided to the caption width less 6.
    painter.drawText(caption.adjusted(3, 0, -3, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        painter.fontMetrics().elidedText(windowTitle(), Qt::ElideRight, caption.width() - 6));
}

void TDropAndConnectConnectorsForm::ConnectionsTreeMouseUp(
    Qt::MouseButton /*AButton*/, const QPoint& /*APoint*/, TVirtualNode* ANode)
{
    // A release over empty space gives a null node.
    if (!ANode || !OnConnectorSelected)
        return;
    // The tag is read before the call because the lambda captures by reference.
    const int tag = ANode->Data.Tag;
    CatchAndShowError(this, [&] { OnConnectorSelected(tag); });
}
