// Builds the About window and draws the program's icon.
#include "app/frmAbout.h"
#include "app/DialogKeys.h"
#include "app/FontScale.h"

#include <QFrame>
#include <QIconEngine>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVersionNumber>
#include <algorithm>

// Builds a fixed-size, non-modal dialog and paints the program's icon in code, so no image file is
// read. The constructor places its controls in design units through ui::Twips, scales the finished
// set to the font in one pass, and only then fetches the icon picture. ProgramIcon gathers one
// ProgramIconImage for each entry of ProgramIconSizes. Both are static and keep nothing between
// calls, so callers need no dialog.
frmAbout::frmAbout(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About Zarvo"));
    // A dialog frame owned by the main window stays out of the task bar.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setModal(false);
    setFixedSize(5055 / 15, 3165 / 15);

    auto* picIcon = new QLabel(this);
    picIcon->setObjectName(QStringLiteral("picIcon"));
    picIcon->setGeometry(ui::Twips(240, 240, 480, 480));

    auto* lblTitle = new QLabel(QStringLiteral("Zarvo"), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setGeometry(ui::Twips(1050, 240, 3885, 480));
    QFont titleFont = lblTitle->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    titleFont.setBold(true);
    lblTitle->setFont(titleFont);

    // A part missing from the version string reads as 0, so "1.2" would show as "Version 1.2.0".
    const QVersionNumber version = QVersionNumber::fromString(QStringLiteral(ZARVO_VERSION));
    auto* lblVersion = new QLabel(QStringLiteral("Version %1.%2.%3")
                                      .arg(version.majorVersion())
                                      .arg(version.minorVersion())
                                      .arg(version.microVersion()),
                                  this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setGeometry(ui::Twips(1050, 780, 3885, 225));

    auto* lblDescription = new QLabel(
        QStringLiteral("This bot supports all Battle.net clients. The version checks and the "
                       "hashing of CD keys and passwords are done by the ZEPH logon service, "
                       "so no game files are needed on this computer."),
        this);
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    lblDescription->setGeometry(ui::Twips(1050, 1080, 3885, 1170));
    lblDescription->setWordWrap(true);
    lblDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // Two rules side by side make the etched line under the text.
    for (int i = 0; i < 2; ++i) {
        auto* rule = new QFrame(this);
        rule->setObjectName(QStringLiteral("Line%1").arg(i + 1));
        rule->setFrameShape(QFrame::HLine);
        rule->setFrameShadow(i == 0 ? QFrame::Sunken : QFrame::Plain);
        // The tops are 2340 and 2370 and each rule is 30 high, so the second begins exactly where
        // the first ends.
        rule->setGeometry(ui::Twips(120, 2340 + i * 30, 4815, 30));
    }

    auto* cmdOK = new QPushButton(QStringLiteral("&Ok"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(ui::Twips(3600, 2580, 1260, 375));
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    dialogkeys::Install(*this, cmdOK);
    ui::ScaleToFont(*this);
    // Fetched after the scaling, so the picture is asked for in the label's final size.
    picIcon->setPixmap(ProgramIcon().pixmap(picIcon->size()));
}

QImage frmAbout::ProgramIconImage(int size)
{
    QImage picture(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels; without this the corners outside the rounded square
    // would show garbage.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 32-unit square, so every size shows the same picture.
    painter.scale(size / 32.0, size / 32.0);
    painter.setPen(QPen(QColor(0xE9, 0xD9, 0x1B), 2));
    painter.setBrush(QColor(0x10, 0x20, 0x50));
    // The pen is 2 units wide and centred on the edge, so a rectangle from 1 to 31 paints from 0
    // to 32 and the border is not clipped.
    painter.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    // A "Z" drawn as three strokes.
    painter.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.drawPolyline(
        QPolygonF({QPointF(9, 9), QPointF(23, 9), QPointF(9, 23), QPointF(23, 23)}));
    // The painter must let go of the picture before it is returned; its destructor would run only
    // after the return value is formed.
    painter.end();
    return picture;
}

namespace {

// Draws the program's picture at the size asked for, so that an icon holds no pixels: a
// window asks for every size once, when it is shown, and keeps its icon for as long as it
// lives. Held as drawn pictures, the six sizes took 350 KB.
class ProgramIconEngine : public QIconEngine {
public:
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::min(size.width(), size.height());
        return {side, side};
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        const QSize square = actualSize(size, mode, state);
        if (square.isEmpty())
            return {};
        return QPixmap::fromImage(frmAbout::ProgramIconImage(square.width()));
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const QSize square = actualSize(rect.size(), mode, state);
        if (!square.isEmpty())
            painter->drawImage(QRect(rect.topLeft(), square),
                               frmAbout::ProgramIconImage(square.width()));
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (const int size : frmAbout::ProgramIconSizes)
            sizes.append(QSize(size, size));
        return sizes;
    }
    QIconEngine* clone() const override { return new ProgramIconEngine; }
};

} // namespace

QIcon frmAbout::ProgramIcon()
{
    return QIcon(new ProgramIconEngine);
}
