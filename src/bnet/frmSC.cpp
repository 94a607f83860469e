// The Starcraft game dialog: its controls, the speed names, the map picker and the two sends.
#include "bnet/frmSC.h"
#include "app/DialogKeys.h"
#include "app/FontScale.h"

#include "app/Colours.h"
#include "app/DarkPalette.h"
#include "app/frmMain.h"
#include "bnet/GameMessages.h"
#include "bnet/Games.h"
#include "platform/TextCodec.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

namespace {

// With the left margin of 10 this puts the input fields of the Create frame at x = 80.
constexpr int LabelWidth = 70;
constexpr int RowHeight = 22;

// The frame is the label's parent and deletes it, which is why the constructor can ignore the
// returned pointer. The height equals that of the input fields, so a caption and a field given the
// same top line up.
QLabel* Caption(QWidget* frame, const char* text, int top)
{
    auto* label = new QLabel(QString::fromLatin1(text), frame);
    label->setGeometry(10, top, LabelWidth, RowHeight);
    return label;
}

QLineEdit* TextBox(QWidget* frame, const char* name, const QRect& where)
{
    auto* box = new QLineEdit(frame);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(where);
    ui::SetDarkPalette(box);
    return box;
}

// A drop-down list with nothing selected.
QComboBox* DropDown(QWidget* frame, const char* name, const QRect& where,
                    const QStringList& entries)
{
    auto* list = new QComboBox(frame);
    list->setObjectName(QLatin1String(name));
    list->setGeometry(where);
    list->addItems(entries);
    list->setCurrentIndex(-1);
    ui::SetDarkPalette(list);
    ui::SetDarkPalette(list->view()); // the drop-down part is a window of its own
    return list;
}

// What the dialog sends is bytes in the encoding FromScreen produces, not the QString of the box,
// so text from a box goes through here on its way out.
QByteArray Bytes(const QLineEdit* box)
{
    return platform::FromScreen(box->text());
}

} // namespace

// Builds a Create frame on the left and a Join frame on the right, connects the handlers, then
// fills in starting values. The two frames keep separate name and password boxes, so preparing a
// game does not disturb what was typed for joining one.
frmSC::frmSC(frmMain& main) : QWidget(&main, Qt::Dialog), main_(main)
{
    setObjectName(QStringLiteral("frmSC"));
    setWindowTitle(QStringLiteral("Starcraft Gaming"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // Closing destroys the widget and with it all that was typed; a dialog opened later starts
    // again from the values set at the end of this constructor.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(530, 250);

    fraCreate = new QGroupBox(QStringLiteral("Create Game"), this);
    fraCreate->setObjectName(QStringLiteral("fraCreate"));
    fraCreate->setGeometry(8, 6, 330, 236);
    // Rows in this frame share the right edge 80 + 240 = 320. The map row reaches it in parts: a
    // box of 170, a gap of 6 and the Browse button of 64.
    const int field = 10 + LabelWidth;
    Caption(fraCreate, "Name:", 22);
    txtGameName = TextBox(fraCreate, "txtGameName", QRect(field, 22, 240, RowHeight));
    Caption(fraCreate, "Password:", 50);
    txtGamePass = TextBox(fraCreate, "txtGamePass", QRect(field, 50, 240, RowHeight));
    Caption(fraCreate, "Map:", 78);
    txtGameMap = TextBox(fraCreate, "txtGameMap", QRect(field, 78, 170, RowHeight));
    cmdBrowse = new QPushButton(QStringLiteral("Browse"), fraCreate);
    cmdBrowse->setObjectName(QStringLiteral("cmdBrowse"));
    cmdBrowse->setGeometry(field + 176, 77, 64, 24);

    Caption(fraCreate, "Type:", 106);
    // These texts are data as well as captions: cmdCreate_Click passes the chosen one to
    // GameTypeCode and repeats it in the chat line, so rewording an entry changes what is looked
    // up. Until the operator picks one, the current text is empty.
    txtGameType = DropDown(
        fraCreate, "txtGameType", QRect(field, 106, 150, RowHeight),
        {"Melee", "Free for All", "1 on 1", "Ladder", "Use Map Settings", "Top vs. Bottom"});
    txtGameTeams = DropDown(fraCreate, "txtGameTeams", QRect(field + 156, 106, 84, RowHeight),
                            {"7 vs 1", "6 vs 2", "5 vs 3", "4 vs 4", "3 vs 5", "2 vs 6", "1 vs 7"});

    Caption(fraCreate, "Speed:", 136);
    sldGameSpeed = new QSlider(Qt::Horizontal, fraCreate);
    sldGameSpeed->setObjectName(QStringLiteral("sldGameSpeed"));
    sldGameSpeed->setGeometry(field, 136, 170, RowHeight);
    // Seven positions. The position itself is sent as the speed and is also the argument of
    // SpeedName, so the range has to stay in step with both.
    sldGameSpeed->setRange(0, 6);
    sldGameSpeed->setPageStep(1);
    sldGameSpeed->setTickPosition(QSlider::TicksBelow);
    sldGameSpeed->setValue(0);
    lblGameSpeed = new QLabel(fraCreate);
    lblGameSpeed->setObjectName(QStringLiteral("lblGameSpeed"));
    lblGameSpeed->setGeometry(field + 176, 136, 64, RowHeight);

    cmdCreate = new QPushButton(QStringLiteral("Create"), fraCreate);
    cmdCreate->setObjectName(QStringLiteral("cmdCreate"));
    cmdCreate->setGeometry(field, 196, 110, 26);
    cmdLeave = new QPushButton(QStringLiteral("Leave"), fraCreate);
    cmdLeave->setObjectName(QStringLiteral("cmdLeave"));
    cmdLeave->setGeometry(field + 130, 196, 110, 26);

    fraJoin = new QGroupBox(QStringLiteral("Join Game"), this);
    fraJoin->setObjectName(QStringLiteral("fraJoin"));
    fraJoin->setGeometry(346, 6, 176, 236);
    auto* joinName = new QLabel(QStringLiteral("Name:"), fraJoin);
    joinName->setGeometry(10, 22, 156, 18);
    txtJoinName = TextBox(fraJoin, "txtJoinName", QRect(10, 40, 156, RowHeight));
    auto* joinPass = new QLabel(QStringLiteral("Password:"), fraJoin);
    joinPass->setGeometry(10, 70, 156, 18);
    txtJoinPass = TextBox(fraJoin, "txtJoinPass", QRect(10, 88, 156, RowHeight));
    cmdJoinGame = new QPushButton(QStringLiteral("Join"), fraJoin);
    cmdJoinGame->setObjectName(QStringLiteral("cmdJoinGame"));
    cmdJoinGame->setGeometry(10, 196, 156, 26);

    connect(sldGameSpeed, &QSlider::valueChanged, this, &frmSC::sldGameSpeed_Change);
    connect(cmdBrowse, &QPushButton::clicked, this, &frmSC::cmdBrowse_Click);
    connect(cmdCreate, &QPushButton::clicked, this, &frmSC::cmdCreate_Click);
    connect(cmdJoinGame, &QPushButton::clicked, this, &frmSC::cmdJoinGame_Click);

    const QByteArray account = modBnet::HolderAccountName(main_);
    // For an account called Bob the box starts as "Bob's game". The name, password and map set
    // here are only suggestions; cmdCreate_Click reads the boxes again when it sends.
    txtGameName->setText(platform::ToScreen(account + "'s game"));
    txtGamePass->setText(platform::ToScreen(account));
    txtGameMap->setText(QStringLiteral("Challenger"));
    dialogkeys::Install(*this, nullptr);
    ui::ScaleToFont(*this);
}

// The label is not just for show: cmdCreate_Click takes the speed's name for its chat line from
// here, while the number it sends comes from the slider.
void frmSC::sldGameSpeed_Change()
{
    lblGameSpeed->setText(platform::ToScreen(modBnet::SpeedName(sldGameSpeed->value())));
}

// An empty path leaves the map box as it was. completeBaseName cuts only the last extension, so
// "maps/Lost.Temple.smp" gives "Lost.Temple", where baseName would give "Lost".
void frmSC::cmdBrowse_Click()
{
    const QString path = main_.Dialogs().OpenFile(QStringLiteral("Choose Map"),
                                                  QStringLiteral("StarCraft Maps (*.SMP *.smp)"));
    // The map box names the map; the folder and the extension are not part of that name.
    if (!path.isEmpty())
        txtGameMap->setText(QFileInfo(path).completeBaseName());
}

void frmSC::cmdCreate_Click()
{
    // Type, name, map and speed are read once into locals, so the chat line below reports the very
    // values used for the request, even if a box changes in between.
    const QByteArray type = platform::FromScreen(txtGameType->currentText());
    const QByteArray name = Bytes(txtGameName);
    const QByteArray map = Bytes(txtGameMap);
    const QByteArray speed = platform::FromScreen(lblGameSpeed->text());
    // The speed travels as decimal text, so slider position 3 is passed as "3", and the type as
    // the code for its name. On failure nothing is reported here and the dialog keeps its entries
    // for another try.
    if (!modBnet::CreateGame(main_, name, Bytes(txtGamePass), map,
                             QByteArray::number(sldGameSpeed->value()),
                             modBnet::GameTypeCode(type)))
        return;
    // Written only after CreateGame has succeeded. The password is left out of the line.
    main_.WriteChat("Creating " + type + " game named " + name + " on " + map + ", at a " + speed +
                        " game speed.",
                    colour::Blue);
}

// Uses the boxes of the Join frame alone. Unlike Create, it writes no chat line of its own, and
// the dialog stays open.
void frmSC::cmdJoinGame_Click()
{
    modBnet::JoinGame(main_, Bytes(txtJoinName), Bytes(txtJoinPass));
}

void frmSC::closeEvent(QCloseEvent* event)
{
    // Tells the main window while the widget still exists; WA_DeleteOnClose destroys it after the
    // close has been accepted.
    main_.ReleaseGameDialog(this);
    QWidget::closeEvent(event);
}
