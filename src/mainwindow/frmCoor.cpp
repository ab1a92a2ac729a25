#include "mainwindow/frmCoor.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include "core/settings.h"
#include "core/text.h"
#include "geo/grids.h"
#include "mainwindow/cursorfields.h"
#include "toolkit/translateform.h"

namespace vantrel {

frmCoor::frmCoor(QWidget* owner, const std::string& statusBarCaption) : QDialog(owner) {
    setObjectName(QStringLiteral("frmCoor"));
    setWindowTitle(ToQ(L("Opções Coordenadas")));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    auto* grids = new QVBoxLayout(Frame1);
    static const char* const gridCaptions[4] = {"QRA", "UTM", "MGRS", "GEOSYS.DAT"};
    for (int i = 0; i < 4; ++i) {
        auto* b = new QRadioButton(ToQ(L(gridCaptions[i])), Frame1);
        b->setObjectName(QStringLiteral("Option1_%1").arg(i));
        grids->addWidget(b);
        Option1.Add(i, b);
    }
    grids->addStretch(1);

    Frame2 = new QGroupBox(this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    auto* fields = new QVBoxLayout(Frame2);
    static const char* const fieldCaptions[5] = {"LAT-LON", "", "X Y", "Altitude", "Cobertura terrestre"};
    for (int i = 0; i < 5; ++i) {
        auto* c = new QCheckBox(ToQ(L(fieldCaptions[i])), Frame2);
        c->setObjectName(QStringLiteral("Check1_%1").arg(i));
        fields->addWidget(c);
        Check1.Add(i, c);
    }

    Command1 = new QPushButton(ToQ(L("Aplicar")), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setDefault(true);
    Command1->setAutoDefault(true);
    Command2 = new QPushButton(ToQ(L("Cancelar")), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setAutoDefault(false);

    auto* frames = new QHBoxLayout;
    frames->addWidget(Frame1);
    frames->addWidget(Frame2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    auto* top = new QVBoxLayout(this);
    top->addLayout(frames);
    top->addLayout(buttons);
    top->setSizeConstraint(QLayout::SetFixedSize);

    Option1.Connect(&QRadioButton::clicked, [this](int index) { Option1_Click(index); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    // Esc reaches reject(), which is the cancel button's action as well.
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });

    Form_Load(statusBarCaption.empty() ? L("Barra de status") : statusBarCaption);

    // Centred on the screen.
    adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

void frmCoor::Form_Load(const std::string& statusBarCaption) {
    TranslateForm(this);
    SetCtlCaption(Frame2, statusBarCaption);
    int option = 3;  // a user grid
    if (GridName == "QRA")
        option = 0;
    else if (GridName == "UTM")
        option = 1;
    else if (GridName == "MGRS")
        option = 2;
    if (!SetOptionValue(Option1(option), true)) Option1_Click(option);
    for (int i = 0; i < 5; ++i) Check1(i)->setChecked((CursorFields >> i) & 1);
}

void frmCoor::Option1_Click(int index) {
    QRadioButton* b = Option1(index);
    if (!b) return;
    chosenGrid_ = GetCtlCaption(b);
    SetCtlCaption(Check1(1), chosenGrid_);
}

void frmCoor::Command1_Click() {
    if (!chosenGrid_.empty()) SelectGridSystem(static_cast<const std::string&>(chosenGrid_));
    SaveSettingValue("Coor", chosenGrid_);
    std::array<bool, 5> checked{};
    for (int i = 0; i < 5; ++i) checked[static_cast<size_t>(i)] = Check1(i)->isChecked();
    CursorFields = CursorFieldsFromChecks(checked);
    SaveSettingValue("CursLabel", std::to_string(CursorFields));
    accept();
}

void frmCoor::Command2_Click() { reject(); }

}  // namespace vantrel
