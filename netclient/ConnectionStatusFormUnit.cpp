#include "ConnectionStatusFormUnit.h"

#include "foundation/QorRoutine.h"
#include "foundation/Routines.h"
#include "platform/WindowPlacement.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace {

constexpr QSize kClientSize(375, 79);
constexpr int kCancelWidth = 75;
constexpr int kTextTop = 22;
constexpr QRect kProgressRect(10, 45, 353, 9);
// The message ends where the progress bar and the Cancel button begin.
constexpr int kTextHeight = kProgressRect.top() - kTextTop;
// Free space on either side of a message that widens the window.
constexpr int kTextMargin = 10;
constexpr QChar kEsc(27);
constexpr QChar kEnter(13);

} // namespace

TConnectionStatusForm::TConnectionStatusForm()
{
    setObjectName(QStringLiteral("ConnectionStatusForm"));
    setWindowTitle(QStringLiteral("Perform Exchange"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // Its owner may be a window below a hidden main window; closing this one
    // must never count as closing the program's last window, which would end
    // every modal loop around it.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(kClientSize);

    shpBorder = new QFrame(this);
    shpBorder->setObjectName(QStringLiteral("shpBorder"));
    shpBorder->setGeometry(0, 0, kClientSize.width(), kClientSize.height());
    shpBorder->setFrameStyle(QFrame::Box | QFrame::Plain);
    shpBorder->setLineWidth(1);
    QPalette grey = shpBorder->palette();
    grey.setColor(QPalette::WindowText, QColor(128, 128, 128));
    shpBorder->setPalette(grey);
    shpBorder->setAttribute(Qt::WA_TransparentForMouseEvents);

    lbText = new QLabel(QStringLiteral("Connecting..."), this);
    lbText->setObjectName(QStringLiteral("lbText"));
    lbText->setGeometry(0, kTextTop, kClientSize.width(), kTextHeight);
    lbText->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // It shows server names, which are no markup.
    lbText->setTextFormat(Qt::PlainText);

    pbDownload = new QProgressBar(this);
    pbDownload->setObjectName(QStringLiteral("pbDownload"));
    pbDownload->setGeometry(kProgressRect);
    pbDownload->setRange(0, 100);
    pbDownload->setValue(0);
    pbDownload->setTextVisible(false);
    pbDownload->hide();

    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setGeometry(150, 45, kCancelWidth, 23);
    // Enter must not press it: only Esc and a click cancel.
    CancelButton->setAutoDefault(false);
    connect(CancelButton, &QPushButton::clicked, this, &TConnectionStatusForm::CancelButtonClick);
}

int TConnectionStatusForm::ShowMyModal(const QString& AText)
{
    lbText->setText(AText);
    FitToText();
    FOwnerWindow = GetOwnerWindow();
    if (FOwnerWindow) {
        create();
        windowHandle()->setTransientParent(FOwnerWindow->window()->windowHandle());
    }
    return exec();
}

void TConnectionStatusForm::CloseWithResult(bool AIsSuccessFull)
{
    FAllowClose = true;
    done(AIsSuccessFull ? QDialog::Accepted : QDialog::Rejected);
}

QString TConnectionStatusForm::ProgressMessage()
{
    setWindowTitle(lbText->text());
    return lbText->text();
}

void TConnectionStatusForm::SetProgressMessage(const QString& value)
{
    lbText->setText(value);
    setWindowTitle(value);
    FitToText();
    if (isVisible()) {
        PlaceCancelButton();
        PlaceOver(FOwnerWindow);
    }
}

void TConnectionStatusForm::FitToText()
{
    // A message naming a long server widens the window, up to the screen's
    // width, rather than losing both its ends.
    int width = std::max(kClientSize.width(), lbText->fontMetrics().horizontalAdvance(lbText->text()) + 2 * kTextMargin);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        width = std::max(kClientSize.width(), std::min(width, screen->availableGeometry().width()));
    setFixedSize(width, kClientSize.height());
    shpBorder->setGeometry(0, 0, width, kClientSize.height());
    lbText->setGeometry(0, kTextTop, width, kTextHeight);
    pbDownload->setGeometry(kProgressRect.adjusted(0, 0, width - kClientSize.width(), 0));
}

void TConnectionStatusForm::PlaceCancelButton()
{
    const int cancelWidth = ButtonWidthForCaption(CancelButton, kCancelWidth);
    CancelButton->setGeometry((width() - cancelWidth) / 2, CancelButton->y(), cancelWidth, CancelButton->height());
}

void TConnectionStatusForm::PlaceOver(const QWidget* AOwnerWindow)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (AOwnerWindow)
        move(CenteredDialogPosition(AOwnerWindow->window()->frameGeometry(), frameGeometry().size()));
    else if (screen)
        move(CenteredDialogPosition(screen->geometry(), frameGeometry().size()));
}

void TConnectionStatusForm::closeEvent(QCloseEvent* event)
{
    if (!FAllowClose) {
        event->ignore();
        return;
    }
    TQorUIStateForm::closeEvent(event);
}

void TConnectionStatusForm::keyPressEvent(QKeyEvent* event)
{
    // The dialog's own handling would close it on Esc and press a button on
    // Enter behind the owner's back; every key is the owner's to judge.
    switch (event->key()) {
    case Qt::Key_Escape:
        RaiseKeyPress(kEsc);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        RaiseKeyPress(kEnter);
        break;
    default:
        for (const QChar key : event->text())
            RaiseKeyPress(key);
        break;
    }
    event->accept();
}

void TConnectionStatusForm::showEvent(QShowEvent* event)
{
    PlaceOver(FOwnerWindow);
    PlaceCancelButton();
    TQorUIStateForm::showEvent(event);
}

void TConnectionStatusForm::CancelButtonClick()
{
    RaiseKeyPress(kEsc);
}

void TConnectionStatusForm::RaiseKeyPress(QChar AKey)
{
    if (const TOnKeyPress handler = OnKeyPress)
        handler(AKey);
}
