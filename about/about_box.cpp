/*
 * Builds the version window and ties it to the main window's menu action. Triggering the action
 * disables the main window, then creates a new dialog, places it on the same screen and shows it
 * without a nested event loop. The dialog turns mouse moves into link colours and a left click on
 * the link into a request to the URL opener, with a message if that fails. Once the dialog
 * finishes, by OK or the close box, the main window is enabled, the focus returns and the dialog
 * deletes itself.
 */
#include "about/about_box.h"

#include "about/about_config.h"
#include "about/platform.h"
#include "core/version.h"
#include "resources/images.h"
#include "ui/main_window.h"
#include "ui/toolkit.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace tallivo {
namespace {

// The sizes and places down to kOkRect are in twips, 1/1440 inch, and go through px() or
// toPixels() before use. At 96 dpi 15 twips make a pixel, so the client area of 5535 by 1815 is
// 369 by 121 pixels.
inline constexpr int kClientWidth = 5535;
inline constexpr int kClientHeight = 1815;
inline constexpr int kLeft = 5070; // where the box opens on the screen
inline constexpr int kTop = 2925;
inline constexpr QRgb kGrey = rgb(192, 192, 192);
inline constexpr QRgb kBlue = rgb(0, 0, 255);
inline constexpr QRgb kRed = rgb(255, 0, 0);

inline constexpr TwipsRect kEmblemRect{240, 120, 495, 495};
inline constexpr TwipsRect kTitleRect{1320, 120, 1815, 495};
inline constexpr TwipsRect kVersionRect{3480, 360, 735, 255};
inline constexpr TwipsRect kCreditsRect{1080, 720, 3735, 255};
inline constexpr int kLineLeft = 120;
inline constexpr int kLineRight = 5280;
// The two lines lie 15 twips apart, one pixel at 96 dpi, so the dark one and the light one below
// it touch and look like a single engraved groove.
inline constexpr int kLine1Top = 1080;
inline constexpr int kLine2Top = 1095;
inline constexpr TwipsRect kLinkFrameRect{960, 1200, 3135, 495};
inline constexpr TwipsRect kLinkRect{120, 120, 2775, 255}; // inside the frame
inline constexpr TwipsRect kOkRect{4200, 1280, 1095, 375};

inline constexpr const char* kCredits = "\u00a9 2024-2026 The Tallivo developers";
inline constexpr const char* kLinkTooltip = "作者のホームページへ移動します。";
inline constexpr const char* kOpenFailed =
    "ホームページを開けませんでした。ブラウザが設定されているか確認して下さい。";

QLabel* makeImage(QWidget* parent, const char* name, const images::EmbeddedImage& picture,
                  const TwipsRect& rect)
{
    auto* image = new QLabel(parent);
    image->setObjectName(QString::fromUtf8(name));
    image->setPixmap(pixmapOf(picture));
    // The picture keeps its own size and sits in the top left corner; one larger than the rect is
    // cut off, not scaled.
    image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    image->setGeometry(rect.toPixels());
    return image;
}

QLabel* makeText(QWidget* parent, const char* name, const QString& text, const TwipsRect& rect)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromUtf8(name));
    label->setFont(japaneseFont(FontFace::PGothic, 9));
    label->setGeometry(rect.toPixels());
    setForeground(label, QColor::fromRgba(rgb(0, 0, 0)));
    return label;
}

QWidget* makeLine(QWidget* parent, const char* name, int top, QColor color)
{
    auto* line = new QWidget(parent);
    line->setObjectName(QString::fromUtf8(name));
    line->setGeometry(px(kLineLeft), px(top), px(kLineRight - kLineLeft), 1);
    setBackground(line, color);
    return line;
}

} // namespace

QUrl homePageAddress()
{
    return QUrl(QStringLiteral(TALLIVO_HOMEPAGE));
}

AboutDialog::AboutDialog(UrlOpener& opener, const QUrl& homePage)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_opener(opener), m_homePage(homePage)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("バージョン情報"));
    setFixedSize(px(kClientWidth), px(kClientHeight));
    setBackground(this, QColor::fromRgba(kGrey));

    m_panel = new QFrame(this);
    m_panel->setObjectName(QStringLiteral("Picture1"));
    m_panel->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    m_panel->setGeometry(0, 0, px(kClientWidth), px(kClientHeight));
    m_panel->setFocusPolicy(Qt::StrongFocus);
    setBackground(m_panel, QColor::fromRgba(kGrey));

    // The panel's children are placed inside its border.
    auto* inner = new QWidget(m_panel);
    // The border comes off both sides: a WinPanel border is 2 pixels wide, so a panel of 369
    // pixels leaves 365 inside.
    const int border = m_panel->frameWidth();
    inner->setGeometry(border, border, m_panel->width() - 2 * border,
                       m_panel->height() - 2 * border);

    makeImage(inner, "Picture3", images::kIcon, kEmblemRect);
    makeImage(inner, "Picture2", images::kTitle, kTitleRect);
    makeText(inner, "Label3", QStringLiteral("Ver " TALLIVO_VERSION), kVersionRect);
    makeText(inner, "Label2", QString::fromUtf8(kCredits), kCreditsRect);
    makeLine(inner, "Line1", kLine1Top, palette().color(QPalette::Dark));
    makeLine(inner, "Line2", kLine2Top, palette().color(QPalette::Light));

    m_linkFrame = new QFrame(inner);
    m_linkFrame->setObjectName(QStringLiteral("Frame1"));
    m_linkFrame->setGeometry(kLinkFrameRect.toPixels());
    // Without tracking, moves arrive only while a button is held, and the frame could not turn the
    // link blue again when the pointer leaves the label for it.
    m_linkFrame->setMouseTracking(true);
    m_linkFrame->installEventFilter(this);

    m_link = new QLabel(m_homePage.toString(), m_linkFrame);
    m_link->setObjectName(QStringLiteral("Label1"));
    m_link->setGeometry(kLinkRect.toPixels());
    m_link->setFont(japaneseFont(FontFace::PGothic, 9.75, true));
    m_link->setCursor(Qt::PointingHandCursor);
    m_link->setToolTip(QString::fromUtf8(kLinkTooltip));
    m_link->setAccessibleDescription(QString::fromUtf8(kLinkTooltip));
    m_link->setMouseTracking(true);
    m_link->installEventFilter(this);
    setLinkColor(QColor::fromRgba(kBlue));

    m_ok = new QPushButton(QStringLiteral("OK"), inner);
    m_ok->setObjectName(QStringLiteral("Command1"));
    m_ok->setGeometry(kOkRect.toPixels());
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    // The panel is the first tab stop and takes the focus; Enter still presses
    // OK, the default button, and Tab goes to OK and back.
    setTabOrder(m_panel, m_ok);
    m_panel->setFocus();
}

QColor AboutDialog::linkColor() const
{
    return m_link->palette().color(QPalette::WindowText);
}

void AboutDialog::setLinkColor(QColor color)
{
    // Mouse moves over the link or its frame end here one after another; the label is restyled
    // only when the colour changes. Its palette is the only record of the current colour.
    if (linkColor() != color)
        setForeground(m_link, color);
}

bool AboutDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove) {
        if (watched == m_link) {
            setLinkColor(QColor::fromRgba(kRed));
            return true; // a label passes moves on to its parent, the frame
        }
        if (watched == m_linkFrame)
            setLinkColor(QColor::fromRgba(kBlue));
    } else if (watched == m_link && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The label that got the press also gets the release, wherever the pointer is by then; the
        // test on the rect lets the user drag off the link to call the click off.
        if (mouse->button() == Qt::LeftButton &&
            m_link->rect().contains(mouse->position().toPoint()))
            openHomePage();
    }
    return QDialog::eventFilter(watched, event);
}

void AboutDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_panel->setFocus(Qt::ActiveWindowFocusReason);
}

void AboutDialog::keyPressEvent(QKeyEvent* event)
{
    // Only OK, Enter and the close box close the box; Esc does not.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // QDialog would close on Esc; accepting the event and not passing it on stops that.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void AboutDialog::openHomePage()
{
    // The address is tested first, so the opener is not called for one that is not http or https;
    // both kinds of failure end in the same message.
    if (isWebAddress(m_homePage) && m_opener.open(m_homePage))
        return;
    // Told without blocking, so both windows go on working.
    auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(), QString::fromUtf8(kOpenFailed),
                                QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("openFailedMessage"));
    box->setInformativeText(m_homePage.toString());
    // The message deletes itself when closed; as a child of this dialog it also goes when the
    // dialog is deleted first.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
    emit homePageFailed();
}

// The main window is the QObject parent and would delete this object, so an instance with
// automatic storage must go out of scope before the window, as the one in main() does by being
// declared after it.
AboutBox::AboutBox(MainWindow& mainWindow, UrlOpener& opener, QUrl homePage)
    : QObject(&mainWindow), m_mainWindow(mainWindow), m_opener(opener),
      m_homePage(std::move(homePage))
{
    connect(m_mainWindow.infoAction(), &QAction::triggered, this, &AboutBox::open);
}

AboutBox::~AboutBox()
{
    // The box has no widget parent; it goes with the main window.
    delete m_form;
}

void AboutBox::open()
{
    // The QPointer turns null when the dialog is deleted, so a value here means a box still exists
    // and no second one is built.
    if (m_form)
        return;
    // A disabled window drops its focused widget; remember it to give it back.
    m_focusBefore = m_mainWindow.focusWidget();
    m_mainWindow.setEnabled(false);

    // Without a widget parent, so that it stays usable while the main window
    // is disabled; kept above it as its transient window instead.
    m_form = new AboutDialog(m_opener, m_homePage);
    m_form->setAttribute(Qt::WA_DeleteOnClose);
    keepAbove(m_form);
    // winId() forces the native window into being; until then windowHandle() is null and no
    // transient parent could be set.
    m_form->winId();
    if (QWindow* handle = m_form->windowHandle())
        handle->setTransientParent(m_mainWindow.windowHandle());

    // The stored place is on the screen that holds the main window.
    const QScreen* screen = m_mainWindow.screen();
    QRect place(QPoint(px(kLeft), px(kTop)), m_form->size());
    if (screen) {
        const QRect available = screen->availableGeometry();
        place.translate(screen->geometry().topLeft());
        // Right and bottom are pulled in first, left and top last, so a box larger than the free
        // area still shows its top left corner. For example, a box 369 pixels wide at x 338 ends
        // at 706; if the free area ends at 639, it moves to x 271.
        place.moveRight(std::min(place.right(), available.right()));
        place.moveBottom(std::min(place.bottom(), available.bottom()));
        place.moveLeft(std::max(place.left(), available.left()));
        place.moveTop(std::max(place.top(), available.top()));
    }
    m_form->setGeometry(place);

    connect(m_form, &QDialog::finished, this, &AboutBox::unload);
    m_form->show();
    m_form->raise();
    m_form->activateWindow();
}

void AboutBox::unload()
{
    // Enabling comes first, since widgets of a disabled window cannot take the focus. With no
    // focus widget remembered, or one deleted since, the main window is not activated either.
    m_mainWindow.setEnabled(true);
    if (m_focusBefore) {
        m_mainWindow.activateWindow();
        m_focusBefore->setFocus(Qt::OtherFocusReason);
    }
    emit unloaded();
}

} // namespace tallivo
