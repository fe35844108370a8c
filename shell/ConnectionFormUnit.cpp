/*
 * Builds the server connection dialog: a wrapped caption, a server combo and port field on one
 * row, a note, a bevel and OK/Cancel. Layout runs in three passes. The constructor places the
 * drawn geometry. AfterLocalize moves the rows below the caption and note down by how much those
 * grew. FormShow, on each program-initiated show, refills the recent servers and refits the field
 * row to the captions' widths. FNoteGrowth and FCaptionGrowth are set by FitNote and AfterLocalize
 * and read by SizeForLanguage, which rebuilds the size from the drawn one each time. OK requires a
 * trimmed, non-empty server name and a non-empty port.
 */
#include "ConnectionFormUnit.h"

#include "foundation/LocalizationUtils.h"
#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorGlobal.h"
#include "foundation/QorMessageDialog.h"
#include "foundation/QorRoutine.h"
#include "shell/DialogFields.h"
#include "shell/DialogHeader.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>

#include <algorithm>

namespace {

constexpr QSize kClientSize(444, 145);
constexpr QSize kCaptionSize(431, 28);
constexpr int kFieldHeight = 21;
constexpr int kComboGap = 10;
constexpr int kPortDigits = 5;
// Translations run longer than the English texts the layout was drawn for.
constexpr int kTranslatedExtraHeight = 10;
constexpr int kFrenchCaptionExtraHeight = 3;
constexpr int kFrenchLanguageIndex = 2;
constexpr QPoint kNotePlace(11, 73);
// The note may span what the caption above it does.
constexpr int kNoteWidth = kCaptionSize.width();
constexpr int kBevelTop = 98;
// Buttons are moved relative to the drawn row at y 112.
constexpr int kButtonTop = TConnectionForm::kOKButtonRect.y();
constexpr QPoint kCaptionPlace(11, 9);
constexpr int kFieldTop = 38;
constexpr int kFieldCaptionTop = 41;
// The port caption's drawn left; FormShow only ever moves it further left, never right.
constexpr int kPortCaptionLeft = 334;
// Free pixels between a translated caption's last line and the fields below
// it, and between the port's caption and its field.
constexpr int kCaptionGap = 4;
constexpr int kPortCaptionGap = 4;

// A missing store yields 0, and index 0 is treated as the untranslated layout throughout.
int CurrentLanguageIndex()
{
    return ClientLocalizationStore ? ClientLocalizationStore->GetCurrentLanguageIndexWithOutAuto() : 0;
}

} // namespace

TConnectionForm::TConnectionForm(QWidget* parent)
    : TQorUIStateForm(parent)
{
    setObjectName(QStringLiteral("ConnectionForm"));
    setWindowTitle(QStringLiteral("Connect"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowCloseButtonHint);
    setFixedSize(kClientSize);

    CaptionStaticText = new QLabel(
        QStringLiteral("To connect to a testing server you must specify its network name and port number."), this);
    CaptionStaticText->setObjectName(QStringLiteral("CaptionStaticText"));
    CaptionStaticText->setGeometry(QRect(kCaptionPlace, kCaptionSize));
    CaptionStaticText->setWordWrap(true);
    CaptionStaticText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ServerStaticText = new QLabel(QStringLiteral("&Server name:"), this);
    ServerStaticText->setObjectName(QStringLiteral("ServerStaticText"));
    ServerStaticText->move(11, kFieldCaptionTop);
    ServerComboBox = new QComboBox(this);
    ServerComboBox->setObjectName(QStringLiteral("ServerComboBox"));
    ServerComboBox->setEditable(true);
    // The list holds only servers connected to; typing adds nothing to it.
    ServerComboBox->setInsertPolicy(QComboBox::NoInsert);
    ServerComboBox->setGeometry(88, kFieldTop, 232, kFieldHeight);
    ServerStaticText->setBuddy(ServerComboBox);
    PortStaticText = new QLabel(QStringLiteral("&Port:"), this);
    PortStaticText->setObjectName(QStringLiteral("PortStaticText"));
    PortStaticText->move(kPortCaptionLeft, kFieldCaptionTop);
    PortEdit = new QLineEdit(this);
    PortEdit->setObjectName(QStringLiteral("PortEdit"));
    PortEdit->setGeometry(369, kFieldTop, 64, kFieldHeight);
    PortEdit->setMaxLength(kPortDigits);
    PortStaticText->setBuddy(PortEdit);
    NoteStaticText
        = new QLabel(QStringLiteral("Note: It is recommended to use the default value of the port number."), this);
    NoteStaticText->setObjectName(QStringLiteral("NoteStaticText"));
    NoteStaticText->move(kNotePlace);
    // Both stay hidden, but the edit still gets the digits-only validator and carries the value
    // ConnectionTimeLimit returns.
    stConnTimeLimit = new QLabel(this);
    stConnTimeLimit->setObjectName(QStringLiteral("stConnTimeLimit"));
    stConnTimeLimit->hide();
    ConnectionTimeLimitEdit = new QLineEdit(this);
    ConnectionTimeLimitEdit->setObjectName(QStringLiteral("ConnectionTimeLimitEdit"));
    ConnectionTimeLimitEdit->hide();
    BottomLineBevel = new TBottomLineBevel(this);
    BottomLineBevel->setObjectName(QStringLiteral("BottomLineBevel"));
    BottomLineBevel->setGeometry(11, kBevelTop, 422, 2);
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(kOKButtonRect);
    OKButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setGeometry(kCancelButtonRect);
    CancelButton->setAutoDefault(false);
    // The hidden time-limit edit is kept out of the tab chain.
    setTabOrder(ServerComboBox, PortEdit);
    setTabOrder(PortEdit, OKButton);
    setTabOrder(OKButton, CancelButton);
    ServerComboBox->setFocus();
    connect(OKButton, &QPushButton::clicked, this, [this] { CatchAndShowError(this, [this] { OKButtonClick(); }); });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // Runs last, since it attaches validators to edits that must already exist; each validator is
    // parented to its edit.
    FormCreate();
}

void TConnectionForm::AfterLocalize()
{
    // FitNote must run first, because the bevel and button moves below read the FNoteGrowth it
    // sets.
    FitNote();
    // A translated caption keeps clear of the fields under it: the rows
    // below, and the dialog's foot, move down.
    FCaptionGrowth = CurrentLanguageIndex() > 0
        ? std::max(0, kCaptionPlace.y() + CaptionStaticText->heightForWidth(kCaptionSize.width()) + kCaptionGap - kFieldTop)
        : 0;
    // Example: a translated caption that needs 45 pixels at width 431 gives 9 + 45 + 4 - 38 = 20,
    // so the fields move from 38 to 58. A caption needing 25 or fewer pixels gives a growth of 0.
    for (QWidget* field : std::initializer_list<QWidget*> { ServerComboBox, PortEdit })
        field->move(field->x(), kFieldTop + FCaptionGrowth);
    for (QLabel* caption : { ServerStaticText, PortStaticText })
        caption->move(caption->x(), kFieldCaptionTop + FCaptionGrowth);
    NoteStaticText->move(kNotePlace.x(), kNotePlace.y() + FCaptionGrowth);
    // The note moves only by the caption's growth, because its own growth extends downward from
    // its top. The bevel and buttons sit below both, so they take both growths.
    BottomLineBevel->move(BottomLineBevel->x(), kBevelTop + FNoteGrowth + FCaptionGrowth);
    for (QPushButton* button : { OKButton, CancelButton })
        button->move(button->x(), kButtonTop + FNoteGrowth + FCaptionGrowth);
    // Uses the drawn x positions with no widening, since this dialog's width stays at 444.
    FitRightAlignedButtonRow({ { OKButton, kOKButtonRect.x(), kOKButtonRect.width() },
        { CancelButton, kCancelButtonRect.x(), kCancelButtonRect.width() } });
    SizeForLanguage();
}

void TConnectionForm::FitNote()
{
    // Unwrapping and adjusting again measures the one-line width fresh on every call. Otherwise a
    // note wrapped by an earlier call would already fit. Example: a 500-wide, 13-high line wraps
    // at 431 into two lines, 26 high, giving an FNoteGrowth of 13.
    NoteStaticText->setWordWrap(false);
    NoteStaticText->adjustSize();
    FNoteGrowth = 0;
    if (NoteStaticText->width() <= kNoteWidth)
        return;
    // A note too long for one line wraps, and what lies below it moves down.
    const int lineHeight = NoteStaticText->height();
    NoteStaticText->setWordWrap(true);
    NoteStaticText->setGeometry(QRect(kNotePlace, QSize(kNoteWidth, NoteStaticText->heightForWidth(kNoteWidth))));
    FNoteGrowth = NoteStaticText->height() - lineHeight;
}

void TConnectionForm::FormCreate()
{
    // The pattern accepts the empty text, so an empty port can still reach OK. With at most five
    // digits, Port returns 0 to 99999.
    for (QLineEdit* edit : { PortEdit, ConnectionTimeLimitEdit })
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
}

QString TConnectionForm::ServerName() const
{
    return TrimBlanks(ServerComboBox->currentText()).toLower();
}

void TConnectionForm::SetServerName(const QString& value)
{
    ServerComboBox->setEditText(value);
}

int32_t TConnectionForm::Port() const
{
    return PortEdit->text().toInt();
}

void TConnectionForm::SetPort(int32_t value)
{
    PortEdit->setText(QString::number(value));
}

int32_t TConnectionForm::ConnectionTimeLimit() const
{
    return ConnectionTimeLimitEdit->text().toInt();
}

void TConnectionForm::SetConnectionTimeLimit(int32_t value)
{
    ConnectionTimeLimitEdit->setText(QString::number(value));
}

void TConnectionForm::showEvent(QShowEvent* event)
{
    // Spontaneous shows come from the window system, such as restoring a minimized window. Only
    // shows the program starts refill the list and relayout.
    if (!event->spontaneous())
        CatchAndShowError(this, [this] { FormShow(); });
    TQorUIStateForm::showEvent(event);
}

void TConnectionForm::changeEvent(QEvent* event)
{
    // ActivationChange fires on both gaining and losing activation; only gaining reselects the
    // server text.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        CatchAndShowError(this, [this] { FormActivate(); });
    TQorUIStateForm::changeEvent(event);
}

void TConnectionForm::FormShow()
{
    // Refilling the list must not lose what was typed before a failed attempt.
    const QString typed = ServerComboBox->currentText();
    // Without a list, the combo is simply emptied. The stable sort keeps names that compare equal,
    // such as those differing only in case, in the caller's order.
    QStringList servers = FRecentServers ? *FRecentServers : QStringList();
    std::stable_sort(servers.begin(), servers.end(),
        [](const QString& left, const QString& right) { return CompareComboTexts(left, right) < 0; });
    ServerComboBox->clear();
    ServerComboBox->addItems(servers);
    // Clearing an editable combo also empties its edit text, so the saved text is put back.
    ServerComboBox->setEditText(typed);

    for (QLabel* caption : { ServerStaticText, PortStaticText })
        caption->adjustSize();
    // The port caption sits 4 pixels left of the port edit, but never right of 334. Example: a
    // width of 60 gives 369 - 4 - 60 = 305. A server caption at 11, 70 wide, then puts the combo
    // at 91 and makes it 305 - 91 - 10 = 204 wide.
    PortStaticText->move(
        std::min(kPortCaptionLeft, PortEdit->x() - kPortCaptionGap - PortStaticText->width()), PortStaticText->y());
    const int comboLeft = ServerStaticText->x() + ServerStaticText->width() + kComboGap;
    ServerComboBox->setGeometry(
        comboLeft, ServerComboBox->y(), PortStaticText->x() - comboLeft - kComboGap, ServerComboBox->height());

    SizeForLanguage();
}

void TConnectionForm::SizeForLanguage()
{
    // Taken from the drawn sizes, so that showing the dialog again after a
    // failed attempt does not grow it once more.
    const int language = CurrentLanguageIndex();
    // Example: a note growth of 13 and a caption growth of 20 in a translated language give 145 +
    // 13 + 20 + 10 = 188 high.
    setFixedSize(kClientSize.width(),
        kClientSize.height() + FNoteGrowth + FCaptionGrowth + (language > 0 ? kTranslatedExtraHeight : 0));
    CaptionStaticText->resize(kCaptionSize.width(),
        kCaptionSize.height() + (language == kFrenchLanguageIndex ? kFrenchCaptionExtraHeight : 0));
}

void TConnectionForm::FormActivate()
{
    SelectAndFocus(ServerComboBox);
}

void TConnectionForm::OKButtonClick()
{
    // The trimmed text is written back into the combo, so a name of blanks only becomes empty and
    // is refused below.
    ServerComboBox->setEditText(TrimBlanks(ServerComboBox->currentText()));
    if (ServerComboBox->currentText().isEmpty()) {
        ShowWarning(this, LocalizedString(QStringLiteral("EMPRTY_SERVERNAME_WARNING")));
        SelectAndFocus(ServerComboBox);
        return;
    }
    // The field takes digits only, so empty is the one text that is no port.
    if (PortEdit->text().isEmpty()) {
        ShowWarning(this, LocalizedString(QStringLiteral("EMPTY_PORT_WARNING")));
        SelectAndFocus(PortEdit);
        return;
    }
    accept();
}
