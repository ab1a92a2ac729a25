/*
 * Lets the user pick a network and a quality kind and draws that network's performance report on a
 * white surface below the controls. WriteNetworkReport produces the report through a ReportSink,
 * and SurfaceSink turns its calls into positioned text on the PictureBox. A change of network,
 * quality kind or window size leads to DrawReport, which clears the surface and writes the report
 * anew. CurrentNet is shared with the rest of the program, so a choice made here also holds
 * outside the window.
 */
#include "network/frmReport.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <algorithm>

#include "core/helpers.h"
#include "core/text.h"
#include "network/netreport.h"
#include "network/nettables.h"
#include "toolkit/picturebox.h"
#include "toolkit/translateform.h"

namespace vantrel {

namespace {

// The window's output: text drawn on the surface with the window's font, columns at multiples of
// the average character width from the left margin, member rows one text line apart below the
// line of "Membros da rede:".
class SurfaceSink final : public ReportSink {
public:
    SurfaceSink(PictureBox& box, double left) : box_(box), left_(left) {
        lineHeight_ = box.TextHeight(std::string("0"));
        charWidth_ = QFontMetrics(box.DrawFont()).averageCharWidth();
        box_.SetCurrentX(left_);
        box_.SetCurrentY(0);
    }
    void Text(const std::string& text, uint32_t colour) override {
        box_.SetForeColor(colour);
        size_t start = 0;
        // Only CR LF counts as a line break. "A\r\n\r\nB" prints A, moves down twice and prints B;
        // text without a final break starts no new line here.
        for (;;) {
            const size_t br = text.find("\r\n", start);
            const std::string piece = text.substr(start, br == std::string::npos ? std::string::npos : br - start);
            if (!piece.empty()) box_.Print(piece, true);
            if (br == std::string::npos) break;
            NewLine();
            start = br + 2;
        }
    }
    void Column(int n) override {
        const double x = left_ + (std::max(1, n) - 1) * charWidth_;
        // Text that already reaches past the column sends the output to the next line, so nothing
        // is overprinted. The half unit absorbs rounding when the text ends just at the column.
        if (box_.CurrentX() > x + 0.5) NewLine();
        box_.SetCurrentX(x);
    }
    // MemberRow places rows relative to this height, so this call has to come first; row 1 is the
    // line directly below.
    void MembersLine() override { membersY_ = box_.CurrentY(); }
    void MemberRow(int i) override {
        box_.SetCurrentX(left_);
        box_.SetCurrentY(membersY_ + i * lineHeight_);
    }
    bool IsWindow() const override { return true; }

private:
    void NewLine() {
        box_.SetCurrentX(left_);
        box_.SetCurrentY(box_.CurrentY() + lineHeight_);
    }
    PictureBox& box_;
    double left_;
    double lineHeight_ = 0, charWidth_ = 0, membersY_ = 0;
};

}  // namespace

frmReport::frmReport(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmReport"));
    setWindowTitle(ToQ(L("Relatório de desempenho")));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    setModal(true);
    setSizeGripEnabled(true);

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameShape(QFrame::StyledPanel);
    Label1 = new QLabel(ToQ(L("Rede")), Frame1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Combo1 = new QComboBox(Frame1);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setMinimumWidth(240);
    auto* direct = new QRadioButton(ToQ(L("Somente trajetórias diretas (dB)")), Frame1);
    direct->setObjectName(QStringLiteral("Option1_0"));
    auto* relays = new QRadioButton(ToQ(L("Com repetição")), Frame1);
    relays->setObjectName(QStringLiteral("Option1_1"));
    Option1.Add(0, direct);
    Option1.Add(1, relays);
    Command1 = new QPushButton(ToQ(L("Imprimir")), Frame1);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2 = new QPushButton(ToQ(L("Arquivo")), Frame1);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setDefault(true);
    auto* grid = new QGridLayout(Frame1);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Combo1, 1, 0);
    grid->addWidget(direct, 0, 1);
    grid->addWidget(relays, 1, 1);
    grid->addWidget(Command1, 0, 2);
    grid->addWidget(Command2, 1, 2);
    grid->setColumnStretch(1, 1);

    Surface = new PictureBox(this);
    Surface->setObjectName(QStringLiteral("Surface"));
    Surface->SetAutoRedraw(true);
    Surface->SetBackColor(0xFFFFFF);
    resize(820, 520);

    // Load.
    TranslateForm(this);
    QualityKind = 1;
    relays->setChecked(true);
    for (size_t n = 1; n < Nets.size(); ++n) ListAdd(Combo1, TrimText(Nets[n].Name));
    connect(Combo1, &QComboBox::currentIndexChanged, this, [this](int) { Combo1_Click(); });
    // Listens to clicked and not toggled: a choice toggles both buttons, and setChecked above
    // emits no clicked.
    Option1.Connect(&QRadioButton::clicked, [this](int index, bool) { Option1_Click(index); });
    connect(Command1, &QPushButton::clicked, this,
            [this] { PrintNetworkReport(1, static_cast<int16_t>(Nets.size() - 1), QualityKind); });
    connect(Command2, &QPushButton::clicked, this, [this] {
        SaveNetworkReport(1, static_cast<int16_t>(Nets.size() - 1), QualityKind, FromQ(windowTitle()));
    });
    if (Combo1->count() > 0) {
        // Entry n - 1 stands for network n. With 3 networks a CurrentNet of 5 selects entry 2, and
        // 0 selects entry 0.
        const int entry = std::clamp(CurrentNet - 1, 0, Combo1->count() - 1);
        // Qt signals only a changed index, and a filled combo box already stands on entry 0, so
        // the first drawing may need a direct call.
        if (Combo1->currentIndex() == entry)
            Combo1_Click();
        else
            Combo1->setCurrentIndex(entry);
    }
}

void frmReport::Combo1_Click() {
    if (Combo1->currentIndex() < 0) return;
    CurrentNet = static_cast<int16_t>(Combo1->currentIndex() + 1);
    DrawReport(CurrentNet);
}

void frmReport::Option1_Click(int index) {
    QualityKind = static_cast<int16_t>(index);
    DrawReport(CurrentNet);
}

void frmReport::DrawReport(int16_t net) {
    Surface->Cls();
    // The frame's left edge serves as text margin, so the report lines up with the controls.
    SurfaceSink sink(*Surface, Frame1->x());
    WriteNetworkReport(sink, net, net, QualityKind);
    Surface->Refresh();
}

void frmReport::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    const int m = 6;
    Frame1->setGeometry(m, m, width() - 2 * m, Frame1->sizeHint().height());
    // QRect's bottom is the last row inside the rectangle, hence + 1: a frame at 6 with height 60
    // ends at 65 and the surface starts at 66.
    const int top = Frame1->geometry().bottom() + 1;
    Surface->setGeometry(0, top, width(), std::max(1, height() - top));
    if (Combo1->currentIndex() >= 0) DrawReport(CurrentNet);
}

}  // namespace vantrel
